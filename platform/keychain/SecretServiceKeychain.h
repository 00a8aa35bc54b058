#pragma once

#include "platform/keychain/Keychain.h"

#include <QString>

namespace kx::keychain {

/// The keychain over the freedesktop Secret Service (gnome-keyring, KWallet)
/// through libsecret. Items live in the default collection under one schema
/// of our own, so only our items are ever seen or changed; the attributes are
/// stored as Secret Service attributes, and the persistent reference is the
/// item's D-Bus object path.
///
/// Every request blocks on D-Bus, for as long as the service takes: it belongs on KeychainWorker's
/// thread. Builds with thread checks abort a request made on the GUI thread.
class SecretServiceKeychain : public Keychain {
public:
    /// The schema name our items carry.
    static const char *const SchemaName;

    KeychainStatus add(const KeychainAttributes &attributes, const QByteArray &value,
        QByteArray *persistentReference = nullptr) override;
    KeychainStatus save(const KeychainAttributes &attributes, const QByteArray &value) override;
    KeychainStatus remove(const KeychainAttributes &query) override;
    KeychainStatus find(const KeychainAttributes &query, KeychainItem *item) override;
    KeychainStatus findByReference(const QByteArray &persistentReference, KeychainItem *item) override;
};

} // namespace kx::keychain
