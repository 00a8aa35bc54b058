#pragma once

#include <QLoggingCategory>

namespace kx::theme {

/// When catalogue images first reach the screen (debug, off unless enabled): the splash logo's first
/// paint is the moment the window first shows something, which start-up timings are read against.
Q_DECLARE_LOGGING_CATEGORY(lcAssetPaint)

} // namespace kx::theme
