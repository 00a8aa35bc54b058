#pragma once

#include <QLoggingCategory>

namespace kx::hostlink {

/// The tunnel-host link's log: links closed on bad frames, requests not taken.
Q_DECLARE_LOGGING_CATEGORY(lcHostlink)

} // namespace kx::hostlink
