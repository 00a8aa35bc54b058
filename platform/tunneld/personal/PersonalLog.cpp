/*
 * Defines the logging category that PersonalLog.h declares; messages logged under lcPersonal carry
 * this name.
 */
#include "platform/tunneld/personal/PersonalLog.h"

namespace kx::tunneld {

// Qt logging rules enable or silence this category by the dotted name given here.
Q_LOGGING_CATEGORY(lcPersonal, "keldrix.platform.tunneld.personal")

} // namespace kx::tunneld
