#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

namespace kx {

/// Where the extension's connect loop stands; the raw value is the case name.
class OpenVPNConnectState {
public:
    enum Value { restart, service, terminate, info, reset, connect, fail, done };

    constexpr OpenVPNConnectState(Value value = service)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }

    static constexpr std::array<Value, 8> allCases()
    {
        return { restart, service, terminate, info, reset, connect, fail, done };
    }
    /// Exactly one of the case names (case matters); anything else gives nothing.
    static std::optional<OpenVPNConnectState> fromRawValue(const QString &raw);
    QString rawValue() const;

private:
    Value m_value;
};

} // namespace kx

Q_DECLARE_METATYPE(kx::OpenVPNConnectState)
