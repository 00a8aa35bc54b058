#pragma once

#include "platform/async/NotificationCenter.h"
#include "vpn/types/ConnectVPNStatus.h"

#include <QString>
#include <optional>

namespace kx {

/// Names and user-info keys of the in-process notifications between
/// connection control and the screens, and how observers read them.
struct ConnectionNotification {
    /// Object: a ConnectVPNStatus; user info: none, "error" or "failur".
    static inline const QString connectVPNStatus = QStringLiteral("Connect_VPN_Status");
    /// No object, no user info.
    static inline const QString connectVPNCancel = QStringLiteral("Connect_VPN_Cancel");
    /// Object: success as a Boolean; user info "publicIP".
    static inline const QString completeVPN = QStringLiteral("Complete_VPN");
    /// No object, no user info.
    static inline const QString listReset = QStringLiteral("List_Reset");

    static inline const QString errorKey = QStringLiteral("error");
    static inline const QString failurKey = QStringLiteral("failur");
    static inline const QString publicIPKey = QStringLiteral("publicIP");

    /// The status a "Connect_VPN_Status" carries; nothing when its object is not a status.
    static std::optional<ConnectVPNStatus> status(const Notification &notification);
    /// Success of a "Complete_VPN": its object as a Boolean, anything else is false.
    static bool isSuccess(const Notification &notification);
    /// Public IP of a "Complete_VPN": empty when missing or not text.
    static QString publicIP(const Notification &notification);
};

} // namespace kx
