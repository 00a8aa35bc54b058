#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

namespace kx {

/// The two kinds of VPN; the raw value is the display name.
class VPNType {
public:
    enum Value { ikev2, openVPN };

    constexpr VPNType(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }

    /// Exactly "IKEv2" or "OpenVPN" (case matters); anything else gives nothing.
    static std::optional<VPNType> fromRawValue(const QString &raw);
    static constexpr std::array<Value, 2> allCases() { return { ikev2, openVPN }; }

    QString rawValue() const;
    /// The kind's name in the web API: "ikev2" or "ovpn".
    QString apiName() const;

private:
    Value m_value;
};

} // namespace kx

Q_DECLARE_METATYPE(kx::VPNType)
