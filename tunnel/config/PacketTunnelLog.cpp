/*
 * Defines the extension's logging category, named "PacketTunnel.OpenVPN".
 */
#include "tunnel/config/PacketTunnelLog.h"

namespace kx {

Q_LOGGING_CATEGORY(lcPacketTunnel, "PacketTunnel.OpenVPN")

} // namespace kx
