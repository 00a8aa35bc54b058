#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kx {

/// Why the extension's step machine went to fail; the raw value is the case name.
class OpenVPNConnectFailState {
public:
    enum Value { none, failRestart, failService, failTerminate, failInfo, failReset };

    constexpr OpenVPNConnectFailState(Value value = none)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }

    static constexpr std::array<Value, 6> allCases()
    {
        return { none, failRestart, failService, failTerminate, failInfo, failReset };
    }
    /// Exactly one of the case names (case matters); anything else gives nothing.
    static std::optional<OpenVPNConnectFailState> fromRawValue(const QString &raw);
    QString rawValue() const;

private:
    Value m_value;
};

} // namespace kx
