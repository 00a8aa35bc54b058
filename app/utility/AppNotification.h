#pragma once

#include "app/state/PopupType.h"
#include "platform/async/NotificationCenter.h"

#include <QString>
#include <optional>

namespace kx {

/// The application's in-process notifications between the screens and the root
/// view, on the process's notification centre.
struct AppNotification {
    /// Object: the PopupType to show; no object (or another type) closes the popup.
    static inline const QString pushPopup = QStringLiteral("Push_Popup");
    /// Object: one of the application's own notices, a PopupType that waits until no popup is up.
    static inline const QString pushNotice = QStringLiteral("Push_Notice");
    /// No object: the VPN list reloads.
    static inline const QString listRefresh = QStringLiteral("List_Refresh");
    /// Object: the identifier (QUuid) of the row to scroll to.
    static inline const QString scrollTo = QStringLiteral("Scroll_To");
    static inline const QString logout = QStringLiteral("Logout");
    static inline const QString splashEndDelay = QStringLiteral("Splash_End_Delay");

    static void postPopup(const PopupType &popup);
    static void postNotice(const PopupType &notice);
    /// The popup a "Push_Popup" or "Push_Notice" asks for: `empty` when the object is missing or not a popup.
    static PopupType popup(const Notification &notification);
};

} // namespace kx
