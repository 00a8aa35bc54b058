#pragma once

#include <QLoggingCategory>

namespace kx::tunneld {

/// The tunnel host's log: its socket and callers, stored profiles, providers, network records, on-demand
/// restarts.
Q_DECLARE_LOGGING_CATEGORY(lcTunneld)

} // namespace kx::tunneld
