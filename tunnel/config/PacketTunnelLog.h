#pragma once

#include <QLoggingCategory>

namespace kx {

/// The extension's log channel (subsystem "PacketTunnel", category "OpenVPN").
/// Debug lines go out at the critical level, like the unified log's error level.
Q_DECLARE_LOGGING_CATEGORY(lcPacketTunnel)

} // namespace kx
