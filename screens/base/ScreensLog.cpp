/*
 * Defines the per-folder screen log categories, each under the keldrix.screens prefix; lcScreens
 * itself is defined with the view model.
 */
#include "screens/base/ScreensLog.h"

namespace kx {

Q_LOGGING_CATEGORY(lcScreensLogin, "keldrix.screens.login")
Q_LOGGING_CATEGORY(lcScreensNotice, "keldrix.screens.notice")
Q_LOGGING_CATEGORY(lcScreensRoot, "keldrix.screens.root")
Q_LOGGING_CATEGORY(lcScreensSetting, "keldrix.screens.setting")
Q_LOGGING_CATEGORY(lcScreensVPNList, "keldrix.screens.vpnlist")

} // namespace kx
