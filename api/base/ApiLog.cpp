#include "api/base/ApiLog.h"

namespace kx {

Q_LOGGING_CATEGORY(lcApi, "keldrix.api")

} // namespace kx
