/*
 * Defines the tunnel service's logging category, registered under the name keldrix.tunnel.service.
 */
#include "tunnel/service/TunnelServiceLog.h"

namespace kx {

Q_LOGGING_CATEGORY(lcTunnelService, "keldrix.tunnel.service")

} // namespace kx
