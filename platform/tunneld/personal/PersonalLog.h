#pragma once

#include <QLoggingCategory>

namespace kx::tunneld {

/// The personal (IKEv2) VPN module's log: its work with charon and the users' configurations.
Q_DECLARE_LOGGING_CATEGORY(lcPersonal)

} // namespace kx::tunneld
