#pragma once

#include "tunnel/step/OpenVPNConnectFailState.h"
#include "tunnel/step/OpenVPNConnectState.h"

#include <QString>
#include <cstdint>

namespace kx {

/// The extension's connect step machine: where the loop stands, why it
/// failed and how often it retried. Confined to the extension's thread and
/// never awaiting inside an operation, so every transition is applied whole.
class OpenVPNConnectStep {
public:
    /// Failed adapter starts per cycle before a reset: the comparison limit
    /// (five attempts in all).
    static constexpr std::int64_t connectLimit = 4;

    OpenVPNConnectState getCurrent() const { return m_current; }
    void setCurrent(OpenVPNConnectState state) { m_current = state; }
    OpenVPNConnectFailState getFailur() const { return m_failur; }
    void setFailur(OpenVPNConnectFailState state) { m_failur = state; }

    /// Moves the machine one step from the outcome of the step just run.
    void nextStep(bool success);
    /// The terminate step's refusal text (code followed by message).
    void errorMessage(const QString &message) { m_failurMessage = message; }
    /// Ends at done; the fail reason, message and counters stay.
    void stop() { m_current = OpenVPNConnectState::done; }

    /// What a new run of the connect loop starts from: restart, no fail
    /// reason, counters 0; the fail message stays.
    void beginRun();

    const QString &failurMessage() const { return m_failurMessage; }
    void setFailurMessage(const QString &message) { m_failurMessage = message; }
    std::int64_t countFailur() const { return m_countFailur; }
    void setCountFailur(std::int64_t count) { m_countFailur = count; }
    std::int64_t countConnect() const { return m_countConnect; }
    void setCountConnect(std::int64_t count) { m_countConnect = count; }
    std::int64_t countReset() const { return m_countReset; }
    void setCountReset(std::int64_t count) { m_countReset = count; }

private:
    void moveTo(OpenVPNConnectState state, OpenVPNConnectFailState failur);

    OpenVPNConnectState m_current = OpenVPNConnectState::service;
    OpenVPNConnectFailState m_failur = OpenVPNConnectFailState::none;
    QString m_failurMessage;
    std::int64_t m_countFailur = 0;
    std::int64_t m_countConnect = 0;
    std::int64_t m_countReset = 0;
};

} // namespace kx
