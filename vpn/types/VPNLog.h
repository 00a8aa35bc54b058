#pragma once

#include <QLoggingCategory>

namespace kx {

/// The VPN control's log channels (subsystem "VPNModule"), each filterable on its own through
/// QT_LOGGING_RULES. Debug lines go out at the critical level, like the unified log's error level.
Q_DECLARE_LOGGING_CATEGORY(lcConnectVPN) // connect attempts: "VPNModule.OpenVPN"
Q_DECLARE_LOGGING_CATEGORY(lcVPNManager) // VPN manager and extension activation: "VPNModule.VPNManager"
Q_DECLARE_LOGGING_CATEGORY(lcPersonalVPN) // the IKEv2 road: "VPNModule.IKEv2"

} // namespace kx
