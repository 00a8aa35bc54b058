#pragma once

#include "app/keychain/KeyChainRepository.h"
#include "platform/keychain/Keychain.h"

#include <optional>

namespace kx {

class SharedFileStore;

/// The keychain repository over the platform keychain (Secret Service) and the
/// token file in the user's shared folder. Keeps nothing in memory: every
/// instance works on the same items and file, reading them afresh each time.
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

private:
    std::optional<keychain::KeychainAttributes> tokenItem() const;
    std::optional<keychain::KeychainAttributes> cryptionItem() const;
    keychain::KeychainAttributes deviceIDItem() const;

    std::optional<QByteArray> readItem(const keychain::KeychainAttributes &item);
    /// Deletes, then adds: exactly one item per identity holds the new value.
    void saveItem(const keychain::KeychainAttributes &item, const QByteArray &value);
    void deleteItem(const keychain::KeychainAttributes &item);

    /// The store of the token file's folder; absent without a bundle identifier.
    std::optional<SharedFileStore> tokenFileStore() const;
    std::optional<QByteArray> readTokenFile() const;
    void writeTokenFile(const QByteArray &sealed) const;

    keychain::Keychain *m_keychain;
};

} // namespace kx
