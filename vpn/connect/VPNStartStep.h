#pragma once

#include <QString>
#include <optional>

namespace kx {

/// Where one connect attempt of the application stands.
enum class VPNStartState { none, terminate, info, reset, load, connect, fail, done };

/// Why an attempt failed; the raw value travels as "failur" in "Connect_VPN_Status".
class VPNStartFailState {
public:
    enum Value { none, failTerminate, failInfo, failReset };

    constexpr VPNStartFailState(Value value = none)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }

    static std::optional<VPNStartFailState> fromRawValue(const QString &raw);
    QString rawValue() const;

private:
    Value m_value;
};

/// The step machine of one connect attempt: decides the next step from the outcome of the last.
class VPNStartStep {
public:
    static constexpr int resetLimit = 5;

    VPNStartState current = VPNStartState::none;
    VPNStartFailState failur = VPNStartFailState::none;
    QString failurMessage;
    int countFailur = 0;
    int countReset = 0;

    /// Moves one step on, given whether the step just run succeeded.
    void nextStep(bool success);
};

} // namespace kx
