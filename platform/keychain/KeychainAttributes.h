#pragma once

#include "platform/keychain/KeychainItemClass.h"

#include <QString>

#include <optional>

namespace kx::keychain {

/// The attributes that identify a keychain item. Items are matched on these,
/// never on their value: in a query an absent attribute matches any value,
/// and two items with the same attributes are the same item.
struct KeychainAttributes {
    KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
    std::optional<QString> service;
    std::optional<QString> account;
    std::optional<QString> accessGroup;
    std::optional<QString> label;
    /// Certificate items: the SHA-256 of the DER bytes in lower-case hex, so
    /// one certificate can be named without reading values.
    std::optional<QString> fingerprint;

    bool operator==(const KeychainAttributes &) const = default;
};

} // namespace kx::keychain
