/*
 * Holds the connect loop's step machine. beginRun starts it at restart, and the loop reports each
 * step's outcome to nextStep, which advances restart, service, terminate, info, connect to done. A
 * failure in the first four sends it to fail, and repeated connect failures go through reset back
 * to terminate.
 */
#include "tunnel/step/OpenVPNConnectStep.h"

namespace kx {

void OpenVPNConnectStep::moveTo(OpenVPNConnectState state, OpenVPNConnectFailState failur)
{
    m_current = state;
    m_failur = failur;
    // Every transition clears the failure count.
    m_countFailur = 0;
}

void OpenVPNConnectStep::beginRun()
{
    m_current = OpenVPNConnectState::restart;
    m_failur = OpenVPNConnectFailState::none;
    m_countFailur = 0;
    m_countConnect = 0;
    m_countReset = 0;
}

void OpenVPNConnectStep::nextStep(bool success)
{
    using S = OpenVPNConnectState;
    using F = OpenVPNConnectFailState;
    switch (m_current) {
    case S::restart:
        if (success) {
            moveTo(S::service, F::none);
            m_failurMessage.clear();
        } else {
            moveTo(S::fail, F::failRestart);
        }
        break;
    case S::service:
        if (success) {
            moveTo(S::terminate, F::none);
            m_failurMessage.clear();
        } else {
            moveTo(S::fail, F::failService);
        }
        break;
    case S::terminate:
        moveTo(success ? S::info : S::fail, success ? F::none : F::failTerminate);
        break;
    case S::info:
        moveTo(success ? S::connect : S::fail, success ? F::none : F::failInfo);
        break;
    case S::reset:
        // The pause before a new cycle cannot fail: the outcome is not looked at.
        ++m_countReset;
        moveTo(S::terminate, F::none);
        break;
    case S::connect:
        if (success) {
            moveTo(S::done, F::none);
        } else if (m_countConnect < connectLimit) {
            ++m_countConnect;
        } else {
            moveTo(S::reset, F::none);
            m_countConnect = 0;
        }
        break;
    case S::fail:
    // Terminal: nextStep leaves both unchanged, so only beginRun or setCurrent moves the machine
    // on.
    case S::done:
        break;
    }
}

} // namespace kx
