#pragma once

#include <QLoggingCategory>

namespace kx {

/// The screens' log: failures the screens absorb (a retry, a logout, a save).
Q_DECLARE_LOGGING_CATEGORY(lcScreens)

} // namespace kx
