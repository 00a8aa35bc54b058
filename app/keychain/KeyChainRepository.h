#pragma once

#include "platform/keychain/KeychainStatus.h"
#include "tunnel/storage/SymmetricKey.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kx {

/// The application's secrets outside the local store: the web API's refresh
/// token, the key that seals the token file, a device identifier, and the token
/// file through which the refresh token passes to and from the packet-tunnel
/// extension. All operations are synchronous; only setTokenFile() fails.
///
/// The keyring's refresh token and token-file key are read from the keyring once (load()) and then
/// served from memory; writes go through to the keyring and deletes clear the memory too. The token
/// file is read afresh on every getToken(): the extension renews the token into it.
class KeyChainRepository {
public:
    virtual ~KeyChainRepository() = default;

    /// Reads the keyring's refresh token and token-file key into memory, once (later calls answer
    /// from memory). A keyring call: run it on the keychain worker. How the keyring answered:
    /// ServiceUnavailable when there is none.
    virtual keychain::KeychainStatus load() = 0;
    /// Whether the keyring's values are in memory: getToken() and getCryptionKey() then make no
    /// keyring call (a token taken over from the file is written back on the keychain worker).
    virtual bool isLoaded() = 0;
    /// Holds `token` in memory as the keyring's, without a keyring call (none forgets it): what a
    /// keyring that does not answer cannot take is kept for this run. The key is taken as none when
    /// load() has not run.
    virtual void rememberToken(const std::optional<QString> &token) = 0;

    /// The keychain's refresh token; when the token file holds a different one
    /// (the extension renewed it), that one wins and is copied into the keychain.
    virtual std::optional<QString> getToken() = 0;
    /// Writes the keychain item and re-seals the token file when it exists.
    virtual void setToken(const QString &token) = 0;
    /// Deletes the keychain item and its copy in memory; the token file and the key stay.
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
