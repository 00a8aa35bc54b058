#pragma once

#include <QLoggingCategory>

namespace kx {

/// The tunnel service's log: profile loads that failed.
Q_DECLARE_LOGGING_CATEGORY(lcTunnelService)

} // namespace kx
