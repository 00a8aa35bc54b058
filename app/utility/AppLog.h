#pragma once

#include <QLoggingCategory>

namespace kx {

/// The application layer's logs, one per area: failures it absorbs (a lookup, a save,
/// a read at start) and goes on without.
Q_DECLARE_LOGGING_CATEGORY(lcAppManager)
Q_DECLARE_LOGGING_CATEGORY(lcAppState)
Q_DECLARE_LOGGING_CATEGORY(lcAppUsecase)

} // namespace kx
