#pragma once

#include "api/base/OSPlatform.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>

namespace kx {

/// What the extension needs to start, as read from the provider configuration
/// of its tunnel profile.
///
/// The provider configuration is a QVariantMap whose values keep their type:
/// text as QString, Booleans as bool, integers as an integer type, bytes as
/// QByteArray. A value of another type counts as missing.
struct ProviderConfig {
    QString appName;
    QString baseURL;
    /// Raw bytes of the key that seals the token file.
    std::optional<QByteArray> cryptionKey;
    QString subID;
    /// Connection time-out in seconds for the OpenVPN adapter; 0 when not given.
    std::int64_t secAutoConnect = 0;
    /// Required to be present; not otherwise used by the extension.
    QString serverAddress;
    OSPlatform os = OSPlatform::iOS;
    bool isDebugMode = false;
    bool isSystemextension = false;

    static inline const QString subIDKey = QStringLiteral("subID");
    static inline const QString secAutoConnectKey = QStringLiteral("secAutoConnect");
    static inline const QString isDebugModeKey = QStringLiteral("isDebugMode");
    static inline const QString isSystemextensionKey = QStringLiteral("isSystemextension");
    static inline const QString baseURLKey = QStringLiteral("baseURL");
    static inline const QString cryptionKeyKey = QStringLiteral("cryptionKey");
    static inline const QString appNameKey = QStringLiteral("appName");
    static inline const QString osKey = QStringLiteral("os");

    using DebugLog = std::function<void(const QString &)>;

    /// Reads a configuration from a profile's provider configuration (absent
    /// when the profile has none) and its server address (absent when unset).
    /// Nothing when a required value is missing or of the wrong type, or "os"
    /// is neither "ios" nor "mac". `log` receives the debug lines.
    static std::optional<ProviderConfig> read(const std::optional<QVariantMap> &providerConfiguration,
        const std::optional<QString> &serverAddress, const DebugLog &log = {});
};

} // namespace kx
