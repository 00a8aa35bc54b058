/*
 * Gives each VPN kind its display and web API names, and finds a kind from a display name by
 * comparing it with every case.
 */
#include "vpn/types/VPNType.h"

namespace kx {

std::optional<VPNType> VPNType::fromRawValue(const QString &raw)
{
    for (Value value : allCases()) {
        // The match is exact and case-sensitive, so "ikev2" matches nothing.
        if (VPNType(value).rawValue() == raw)
            return VPNType(value);
    }
    return std::nullopt;
}

QString VPNType::rawValue() const
{
    return m_value == ikev2 ? QStringLiteral("IKEv2") : QStringLiteral("OpenVPN");
}

QString VPNType::apiName() const
{
    return m_value == ikev2 ? QStringLiteral("ikev2") : QStringLiteral("ovpn");
}

} // namespace kx
