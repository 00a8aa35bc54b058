#pragma once

#include "platform/keychain/KeychainAttributes.h"

#include <QByteArray>

namespace kx::keychain {

/// An item as the keychain returns it.
struct KeychainItem {
    KeychainAttributes attributes;
    QByteArray value;
    /// Opaque handle that finds this very item again, across processes, until
    /// the item is deleted.
    QByteArray persistentReference;
};

} // namespace kx::keychain
