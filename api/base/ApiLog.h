#pragma once

#include <QLoggingCategory>

namespace kx {

/// The web-API layer's log: what a call ran into, never a token or a body. The
/// debug dumps of the client and the facade are console lines of their own.
Q_DECLARE_LOGGING_CATEGORY(lcApi)

} // namespace kx
