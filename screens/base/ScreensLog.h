#pragma once

#include <QLoggingCategory>

namespace kx {

/// The screens' log: failures the screens absorb (a retry, a logout, a save).
Q_DECLARE_LOGGING_CATEGORY(lcScreens)
/// The same, one per screen folder.
Q_DECLARE_LOGGING_CATEGORY(lcScreensLogin)
Q_DECLARE_LOGGING_CATEGORY(lcScreensNotice)
Q_DECLARE_LOGGING_CATEGORY(lcScreensRoot)
Q_DECLARE_LOGGING_CATEGORY(lcScreensSetting)
Q_DECLARE_LOGGING_CATEGORY(lcScreensVPNList)

} // namespace kx
