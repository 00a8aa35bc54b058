#pragma once

#include "app/keychain/KeyChainRepository.h"
#include "platform/keychain/Keychain.h"

#include <memory>
#include <optional>
#include <utility>

namespace kx {

class SharedFileStore;

/// The keychain repository over the platform keychain (Secret Service) and the
/// token file in the user's shared folder. The refresh token's and the key's
/// items are kept in memory once read: every instance over the process's
/// keychain shares that memory, an instance over a keychain of its own keeps
/// its own. The token file and the device identifier are read afresh each time.
///
/// Items, all generic passwords without an account:
/// - refresh token: service bundle name + ".token", access group "group." + bundle
///   identifier; value: the base64 text of the token's UTF-8 bytes;
/// - token-file key: service bundle identifier + ".cryption"; value: the raw key;
/// - device identifier: service bundle name + ".deviceID"; value: an upper-case UUID.
///
/// The token file "packet-tunnel.data" holds the base64 text sealed with AES-GCM
/// under the stored key (nonce, ciphertext, tag), the format the extension reads.
class KeyChainRepositoryImpl : public KeyChainRepository {
public:
    KeyChainRepositoryImpl();
    /// Works on `keychain` instead of the process's keychain; it must outlive this object.
    explicit KeyChainRepositoryImpl(keychain::Keychain &keychain);

    keychain::KeychainStatus load() override;
    bool isLoaded() override;
    void rememberToken(const std::optional<QString> &token) override;
    std::optional<QString> getToken() override;
    void setToken(const QString &token) override;
    void deleteToken() override;
    QString getDeviceID() override;
    void setTokenFile() override;
    void deleteTokenFile() override;
    std::optional<QByteArray> getCryptionKey() override;
    void setCryptionKey(const SymmetricKey &key) override;
    void deleteCryptionKey() override;

    static inline const QString tokenFileName = QStringLiteral("packet-tunnel.data");

    /// The keyring's values in memory; shared by the instances over one keychain.
    struct Memory;

private:
    std::optional<keychain::KeychainAttributes> tokenItem() const;
    std::optional<keychain::KeychainAttributes> cryptionItem() const;
    keychain::KeychainAttributes deviceIDItem() const;

    std::optional<QByteArray> readItem(const keychain::KeychainAttributes &item);
    /// Replaces the item in one step: a failed write leaves the earlier value in place.
    void saveItem(const keychain::KeychainAttributes &item, const QByteArray &value);
    void deleteItem(const keychain::KeychainAttributes &item);

    /// The store of the token file's folder; absent without a bundle identifier.
    std::optional<SharedFileStore> tokenFileStore() const;
    std::optional<QByteArray> readTokenFile() const;
    void writeTokenFile(const QByteArray &sealed) const;

    /// Fills the memory from the keyring when load() has not run yet.
    void ensureLoaded();
    /// The token the memory holds, and the key.
    std::pair<std::optional<QByteArray>, std::optional<QByteArray>> remembered();
    /// Writes a token taken over from the file into the keyring on the keychain worker, unless the
    /// memory has moved on by then (a logout, a newer token).
    void writeBack(const QByteArray &encoded);

    keychain::Keychain *m_keychain;
    std::shared_ptr<Memory> m_memory;
};

} // namespace kx
