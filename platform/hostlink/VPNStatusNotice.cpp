/*
 * Posts and reads the status-change notification, carrying the status in the user info as a plain
 * int and adding the connected date only when there is one.
 */
#include "platform/hostlink/VPNStatusNotice.h"

#include "platform/hostlink/Protocol.h"

namespace kx::hostlink {

void VPNStatusNotice::post() const
{
    QVariantMap userInfo { { key::status, int(status) } };
    if (connectedDate)
        userInfo.insert(key::connectedDate, *connectedDate);
    NotificationCenter::shared().post(kVPNStatusDidChangeNotification, object, userInfo);
}

std::optional<VPNStatusNotice> VPNStatusNotice::read(const Notification &notification)
{
    if (notification.name != kVPNStatusDidChangeNotification)
        return std::nullopt;
    VPNStatusNotice notice { notification.object.toString(),
        vpnStatusFromInt(notification.userInfo.value(key::status).toInt()), std::nullopt };
    const QVariant date = notification.userInfo.value(key::connectedDate);
    // An absent date key leaves connectedDate empty rather than holding an invalid QDateTime.
    if (date.isValid())
        notice.connectedDate = date.toDateTime();
    return notice;
}

} // namespace kx::hostlink
