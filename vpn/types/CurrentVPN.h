#pragma once

#include "vpn/types/VPNType.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kx {

/// The VPN the manager last started or found running.
struct CurrentVPN {
    std::optional<VPNType> type {};
    /// Name of the running profile: the sub-ID of its service.
    std::optional<QString> subID {};
    /// When the connection came up.
    std::optional<QDateTime> startDate {};

    friend bool operator==(const CurrentVPN &, const CurrentVPN &) = default;
};

} // namespace kx
