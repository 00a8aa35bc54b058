#pragma once

#include "platform/hostlink/VPNStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>

namespace kx::hostlink {

/// A tunnel's connection status as the host reports it. The connected date is
/// set while the tunnel is connected or reasserting.
struct ConnectionState {
    VPNStatus status = VPNStatus::invalid;
    std::optional<QDateTime> connectedDate;

    bool operator==(const ConnectionState &) const = default;

    /// {"status": 0..5, "connectedDate": milliseconds since the epoch, UTC | null}
    QJsonObject toJson() const;
    static ConnectionState fromJson(const QJsonObject &object);
};

} // namespace kx::hostlink
