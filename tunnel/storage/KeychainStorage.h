#pragma once

#include "api/client/TokenStorage.h"
#include "tunnel/storage/SharedFileStore.h"
#include "tunnel/storage/SymmetricKey.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kx {

/// The tunnel module's token and status store, used by both executables.
///
/// The refresh token lives sealed in "packet-tunnel.data" (AES-GCM combined
/// form of the token's base64 text), the access token in memory only, and the
/// connect loop's status in "status.data" ("idle" or "stop"). Both files lie in
/// the user's folder baseDirectory() + sharedStoreDirectoryName() + "/<uid>",
/// which the application has the tunnel host prepare (SharedDirectory) before
/// it writes the token file. No operation fails to its
/// caller: a failure writes nothing or reads nothing, with a debug line.
class KeychainStorage : public TokenStorage {
public:
    static inline const QString tokenFileName = QStringLiteral("packet-tunnel.data");
    static inline const QString statusFileName = QStringLiteral("status.data");
    static inline const QString defaultBaseDirectory = QStringLiteral("/var/tmp/");

    KeychainStorage() = default;

    /// Stores the name, the group identifier and the debug flag; a given key
    /// replaces the sealing key, an absent one keeps it.
    void initialize(const QString &appName, const QString &appGroupIdentifier,
        const std::optional<QByteArray> &cryptionKey, bool isDebugMode);

    // TokenStorage
    /// Seals the token into the token file. An absent or empty token, or no
    /// key, writes nothing: an empty token file would log the user out.
    void saveRefreshToken(std::optional<QString> refresh) override;
    void saveAccessToken(std::optional<QString> access) override;
    /// Opens the token file; absent when it is missing, foreign, damaged, sealed
    /// under another key, or holds the empty token.
    std::optional<QString> getRefreshToken() override;
    std::optional<QString> getAccessToken() override;

    /// Writes `status` ("idle" or "stop") as the whole status file.
    void setStatus(const QString &status);
    /// The status file's text, untrimmed; absent when unreadable.
    std::optional<QString> getStatus();
    void deleteOpenVPNStatus();

    const std::optional<QString> &accessToken() const { return m_accessToken; }
    void setAccessToken(std::optional<QString> token) { m_accessToken = std::move(token); }
    const QString &appName() const { return m_appName; }
    void setAppName(const QString &name) { m_appName = name; }
    const QString &appGroupIdentifier() const { return m_appGroupIdentifier; }
    void setAppGroupIdentifier(const QString &identifier) { m_appGroupIdentifier = identifier; }
    bool isDebugMode() const { return m_isDebugMode; }
    void setDebugMode(bool on) { m_isDebugMode = on; }
    const std::optional<SymmetricKey> &tokenCryptKey() const { return m_tokenCryptKey; }
    void setTokenCryptKey(std::optional<SymmetricKey> key) { m_tokenCryptKey = std::move(key); }

    /// Where the shared directory is made; "/var/tmp/" unless changed.
    const QString &baseDirectory() const { return m_baseDirectory; }
    void setBaseDirectory(const QString &directory) { m_baseDirectory = directory; }
    /// The user the files belong to. A process running as root does the file
    /// work as this user; unset, the files belong to the process's own user.
    const std::optional<FileOwner> &fileOwner() const { return m_fileOwner; }
    void setFileOwner(std::optional<FileOwner> owner) { m_fileOwner = owner; }

    /// The shared directory's path: the user's own folder.
    QString directoryPath() const;

private:
    SharedFileStore locate() const;
    void log(const QString &line) const;

    std::optional<QString> m_accessToken;
    QString m_appName;
    QString m_appGroupIdentifier;
    bool m_isDebugMode = false;
    std::optional<SymmetricKey> m_tokenCryptKey;
    QString m_baseDirectory = defaultBaseDirectory;
    std::optional<FileOwner> m_fileOwner;
};

} // namespace kx
