#pragma once

#include "tunnel/openvpn/OpenVPNAdapterDelegate.h"

#include <QString>
#include <optional>

namespace kx {

/// Which adapter event an openvpn state stands for. CONNECTED is not in the
/// map: the adapter reports it only once the tunnel's settings are applied.
/// States with no event of their own (EXITING: the exit reports it) give none.
std::optional<OpenVPNAdapterEvent> openVPNEventForState(const QString &state);

} // namespace kx
