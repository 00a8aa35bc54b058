/*
 * Defines the hostlink log category as keldrix.platform.hostlink.
 */
#include "platform/hostlink/HostlinkLog.h"

namespace kx::hostlink {

Q_LOGGING_CATEGORY(lcHostlink, "keldrix.platform.hostlink")

} // namespace kx::hostlink
