/*
 * Defines the extension's logging category; other code logs through lcExtension.
 */
#include "extension/ExtensionLog.h"

namespace kx {

Q_LOGGING_CATEGORY(lcExtension, "keldrix.extension")

} // namespace kx
