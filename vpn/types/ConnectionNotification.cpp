/*
 * Reads the payloads of connection notifications, checking each value's exact meta type so that a
 * wrong or missing payload gives nothing, false or an empty string.
 */
#include "vpn/types/ConnectionNotification.h"

namespace kx {

std::optional<ConnectVPNStatus> ConnectionNotification::status(const Notification &notification)
{
    if (notification.object.metaType() != QMetaType::fromType<ConnectVPNStatus>())
        return std::nullopt;
    return notification.object.value<ConnectVPNStatus>();
}

bool ConnectionNotification::isSuccess(const Notification &notification)
{
    return notification.object.metaType() == QMetaType::fromType<bool>() && notification.object.toBool();
}

QString ConnectionNotification::publicIP(const Notification &notification)
{
    const QVariant value = notification.userInfo.value(publicIPKey);
    // A missing key gives an invalid QVariant, whose meta type is not QString, so the result is
    // empty.
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

} // namespace kx
