/*
 * Translates an openvpn management state name into the adapter event the delegate receives, using
 * a lookup table built once on first call.
 */
#include "tunnel/openvpn/OpenVPNEventMap.h"

#include <QHash>

namespace kx {

std::optional<OpenVPNAdapterEvent> openVPNEventForState(const QString &state)
{
    using E = OpenVPNAdapterEvent;
    // Both CONNECTING and TCP_CONNECT give connecting; AUTH has no event of its own and maps to
    // unknown.
    static const QHash<QString, E> events {
        { QStringLiteral("CONNECTING"), E::connecting },
        { QStringLiteral("TCP_CONNECT"), E::connecting },
        { QStringLiteral("WAIT"), E::wait },
        { QStringLiteral("AUTH"), E::unknown },
        { QStringLiteral("AUTH_PENDING"), E::authPending },
        { QStringLiteral("RESOLVE"), E::resolve },
        { QStringLiteral("GET_CONFIG"), E::getConfig },
        { QStringLiteral("ASSIGN_IP"), E::assignIP },
        { QStringLiteral("ADD_ROUTES"), E::addRoutes },
        { QStringLiteral("RECONNECTING"), E::reconnecting },
    };
    if (state == QLatin1String("CONNECTED") || state == QLatin1String("EXITING"))
        return std::nullopt;
    // Any other name, including an empty one, gives unknown rather than no value.
    return events.value(state, E::unknown);
}

} // namespace kx
