/*
 * Posts popups and notices on the shared notification centre, wrapping each PopupType in a
 * QVariant, and reads one back.
 */
#include "app/utility/AppNotification.h"

namespace kx {

void AppNotification::postPopup(const PopupType &popup)
{
    NotificationCenter::shared().post(pushPopup, QVariant::fromValue(popup));
}

void AppNotification::postNotice(const PopupType &notice)
{
    NotificationCenter::shared().post(pushNotice, QVariant::fromValue(notice));
}

PopupType AppNotification::popup(const Notification &notification)
{
    // A missing or differently typed object yields a default PopupType.
    if (notification.object.metaType() != QMetaType::fromType<PopupType>())
        return PopupType();
    return notification.object.value<PopupType>();
}

} // namespace kx
