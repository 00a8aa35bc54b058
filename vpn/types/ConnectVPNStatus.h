#pragma once

#include <QMetaType>

namespace kx {

/// The status the connect attempt publishes with "Connect_VPN_Status".
enum class ConnectVPNStatus { disconnecting, disconnected, connecting, connected };

} // namespace kx

Q_DECLARE_METATYPE(kx::ConnectVPNStatus)
