#pragma once

namespace kx::keychain {

/// The kinds of item the keychain keeps.
enum class KeychainItemClass {
    GenericPassword,
    Certificate,
};

} // namespace kx::keychain
