#pragma once

#include "tunnel/storage/SymmetricKey.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kx {

/// The application's secrets outside the local store: the web API's refresh
/// token, the key that seals the token file, a device identifier, and the token
/// file through which the refresh token passes to and from the packet-tunnel
/// extension. All operations are synchronous; only setTokenFile() fails.
class KeyChainRepository {
public:
    virtual ~KeyChainRepository() = default;

    /// The keychain's refresh token; when the token file holds a different one
    /// (the extension renewed it), that one wins and is copied into the keychain.
    virtual std::optional<QString> getToken() = 0;
    /// Writes the keychain item and re-seals the token file when it exists.
    virtual void setToken(const QString &token) = 0;
    /// Deletes the keychain item; the token file and the key stay.
    virtual void deleteToken() = 0;
    /// A UUID made on first use and kept in the keychain.
    virtual QString getDeviceID() = 0;
    /// Replaces the token file with the keychain token sealed under the stored
    /// key. Throws CryptoError when sealing fails (the old file is gone then).
    virtual void setTokenFile() = 0;
    virtual void deleteTokenFile() = 0;
    virtual std::optional<QByteArray> getCryptionKey() = 0;
    virtual void setCryptionKey(const SymmetricKey &key) = 0;
    virtual void deleteCryptionKey() = 0;
};

} // namespace kx
