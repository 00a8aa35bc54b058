#pragma once

namespace kx {

/// Connection status of a tunnel profile, numbered as on the wire.
enum class VPNStatus : int {
    invalid = 0,
    disconnected = 1,
    connecting = 2,
    connected = 3,
    reasserting = 4,
    disconnecting = 5,
};

/// The status for a wire number; anything unknown reads as invalid.
inline VPNStatus vpnStatusFromInt(int value)
{
    return value >= 0 && value <= 5 ? VPNStatus(value) : VPNStatus::invalid;
}

} // namespace kx
