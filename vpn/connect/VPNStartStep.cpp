/*
 * Converts the fail reasons to and from the raw strings sent as "failur", and moves one attempt's
 * step machine through none, terminate, info, load, connect, then done or reset. A reset loops
 * back to none until resetLimit resets have run, then ends in fail; fail and done never move.
 */
#include "vpn/connect/VPNStartStep.h"

namespace kx {

std::optional<VPNStartFailState> VPNStartFailState::fromRawValue(const QString &raw)
{
    // A string that names none of the four reasons gives nullopt.
    for (Value value : { none, failTerminate, failInfo, failReset }) {
        if (VPNStartFailState(value).rawValue() == raw)
            return VPNStartFailState(value);
    }
    return std::nullopt;
}

QString VPNStartFailState::rawValue() const
{
    switch (m_value) {
    case none:
        return QStringLiteral("none");
    case failTerminate:
        return QStringLiteral("failTerminate");
    case failInfo:
        return QStringLiteral("failInfo");
    case failReset:
        return QStringLiteral("failReset");
    }
    return QStringLiteral("none");
}

void VPNStartStep::nextStep(bool success)
{
    // moveTo clears the failure fields but keeps countReset, so resets add up across loops back to
    // none.
    auto moveTo = [this](VPNStartState next) {
        current = next;
        failur = VPNStartFailState::none;
        countFailur = 0;
    };
    auto failWith = [this](VPNStartFailState reason) {
        current = VPNStartState::fail;
        failur = reason;
        countFailur = 0;
    };

    switch (current) {
    case VPNStartState::none:
        failurMessage.clear();
        moveTo(VPNStartState::terminate);
        break;
    case VPNStartState::terminate:
        success ? moveTo(VPNStartState::info) : failWith(VPNStartFailState::failTerminate);
        break;
    case VPNStartState::info:
        success ? moveTo(VPNStartState::load) : failWith(VPNStartFailState::failInfo);
        break;
    // The load outcome is ignored: load always moves on to connect.
    case VPNStartState::load:
        moveTo(VPNStartState::connect);
        break;
    case VPNStartState::connect:
        moveTo(success ? VPNStartState::done : VPNStartState::reset);
        break;
    case VPNStartState::reset:
        ++countReset;
        // With resetLimit 5, the fifth reset brings countReset to 5 and ends in fail with
        // failReset. The first four resets return to none.
        if (countReset >= resetLimit) {
            current = VPNStartState::fail;
            failur = VPNStartFailState::failReset;
            countReset = 0;
        } else {
            moveTo(VPNStartState::none);
        }
        break;
    case VPNStartState::fail:
    case VPNStartState::done:
        break;
    }
}

} // namespace kx
