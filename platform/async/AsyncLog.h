#pragma once

#include <QLoggingCategory>

namespace kx {

/// The async toolkit's log: detached tasks that failed.
Q_DECLARE_LOGGING_CATEGORY(lcAsync)

} // namespace kx
