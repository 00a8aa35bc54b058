#pragma once

#include <QLoggingCategory>

namespace kx {

/// The extension program's own log: failures before a provider runs.
Q_DECLARE_LOGGING_CATEGORY(lcExtension)

} // namespace kx
