#pragma once

#include "platform/netsettings/NetworkSettings.h"

#include <QMap>
#include <QString>

namespace kx {

/// Reads the tunnel's network settings from the environment openvpn reports
/// when the tunnel comes up (dev, tun_mtu, ifconfig_*, route_*, pushed
/// dhcp-options, trusted_ip, route_net_gateway).
class OpenVPNTunnelEnvironment {
public:
    static NetworkSettings networkSettings(const QMap<QString, QString> &environment);
};

} // namespace kx
