#pragma once

#include <cstdint>

namespace kx::keychain {

/// Result of a keychain request: zero for success, a negative code otherwise.
/// Printed as its signed decimal number.
enum class KeychainStatus : int32_t {
    Success = 0,
    ItemNotFound = -1,
    DuplicateItem = -2,
    /// No Secret Service on the session bus, or it refused the session.
    ServiceUnavailable = -3,
    /// The keychain is locked and could not be unlocked.
    Locked = -4,
    /// Attributes that cannot identify an item (an empty query for a write).
    InvalidAttributes = -5,
    /// Any other failure of the service.
    Failed = -6,
    /// The service did not answer in time (KeychainWorker); the request may still complete later.
    TimedOut = -7,
};

inline int32_t statusNumber(KeychainStatus status)
{
    return int32_t(status);
}

} // namespace kx::keychain
