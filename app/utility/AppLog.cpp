#include "app/utility/AppLog.h"

namespace kx {

// Defines the three logging categories the header declares.
Q_LOGGING_CATEGORY(lcAppManager, "keldrix.app.manager")
Q_LOGGING_CATEGORY(lcAppState, "keldrix.app.state")
Q_LOGGING_CATEGORY(lcAppUsecase, "keldrix.app.usecase")

} // namespace kx
