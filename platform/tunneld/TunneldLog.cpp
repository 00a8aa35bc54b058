/*
 * Defines the log category the tunnel host's code writes to, under this name.
 */
#include "platform/tunneld/TunneldLog.h"

namespace kx::tunneld {

Q_LOGGING_CATEGORY(lcTunneld, "keldrix.platform.tunneld")

} // namespace kx::tunneld
