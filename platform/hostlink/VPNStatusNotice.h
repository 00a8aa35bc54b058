#pragma once

#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/VPNStatus.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kx::hostlink {

/// Name of the in-process notification posted for every status change of a
/// tunnel profile or of the personal VPN.
inline const QString kVPNStatusDidChangeNotification = QStringLiteral("VPNStatusDidChange");

/// The VPNStatusDidChange notification, typed: object = the profile's
/// identifier (the personal VPN's own name for it), user info "status" (int,
/// VPNStatus) and "connectedDate" (QDateTime, absent when none).
struct VPNStatusNotice {
    QString object;
    VPNStatus status = VPNStatus::invalid;
    std::optional<QDateTime> connectedDate;

    void post() const;
    /// The notice a notification carries; nothing when it is another notification.
    static std::optional<VPNStatusNotice> read(const Notification &notification);
};

} // namespace kx::hostlink
