#pragma once

namespace kx {

/// The step of the tunnel service in which a failure happened.
enum class OpenVPNStep { config, load, start, stop, remove, profileRead };

} // namespace kx
