/*
 * Defines the three VPN logging categories declared in the header.
 */
#include "vpn/types/VPNLog.h"

namespace kx {

Q_LOGGING_CATEGORY(lcConnectVPN, "VPNModule.OpenVPN")
Q_LOGGING_CATEGORY(lcVPNManager, "VPNModule.VPNManager")
Q_LOGGING_CATEGORY(lcPersonalVPN, "VPNModule.IKEv2")

} // namespace kx
