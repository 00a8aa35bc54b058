/*
 * Turns a tunnel profile's provider configuration map into a ProviderConfig, accepting a value
 * only when its QVariant carries exactly the expected type. The typed helpers return nothing for
 * absent or mistyped keys. read then fills the optional fields with defaults, and fails as a whole
 * when the server address, subID, appName or baseURL is missing or os is not a recognised value.
 */
#include "tunnel/config/ProviderConfig.h"

#include <limits>

namespace kx {

namespace {

std::optional<bool> boolValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}

// Accepts signed and unsigned integer types. An unsigned 64-bit value above the int64 maximum,
// such as 2^63, gives nothing rather than wrapping to a negative number. Any other type, a double
// or numeric text included, counts as missing.
std::optional<std::int64_t> integerValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong raw = value.toULongLong();
        if (raw > qulonglong(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(raw);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> stringValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return value.toString();
}

std::optional<QByteArray> bytesValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.metaType() != QMetaType::fromType<QByteArray>())
        return std::nullopt;
    return value.toByteArray();
}

} // namespace

std::optional<ProviderConfig> ProviderConfig::read(const std::optional<QVariantMap> &providerConfiguration,
    const std::optional<QString> &serverAddress, const DebugLog &log)
{
    // Debug lines go out only when a log callback was given; an empty std::function is skipped.
    auto debug = [&](const QString &line) {
        if (log)
            log(line);
    };
    if (!providerConfiguration) {
        debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - config Need"));
        return std::nullopt;
    }
    const QVariantMap &map = *providerConfiguration;

    ProviderConfig config;
    // These values are optional: a missing or mistyped flag reads as false, secAutoConnect stays 0
    // and cryptionKey stays empty.
    config.isDebugMode = boolValue(map, isDebugModeKey).value_or(false);
    config.isSystemextension = boolValue(map, isSystemextensionKey).value_or(false);
    if (const auto seconds = integerValue(map, secAutoConnectKey)) {
        config.secAutoConnect = *seconds;
        debug(QStringLiteral("!!!! IS AUTO CONNECT Seconde: ") + QString::number(*seconds));
    }
    config.cryptionKey = bytesValue(map, cryptionKeyKey);

    const auto subID = stringValue(map, subIDKey);
    const auto appName = stringValue(map, appNameKey);
    const auto baseURL = stringValue(map, baseURLKey);
    const auto osText = stringValue(map, osKey);
    // os must be text that fromRawValue<OSPlatform> accepts; text it rejects is treated the same
    // as a missing key.
    const auto os = osText ? fromRawValue<OSPlatform>(*osText) : std::nullopt;
    if (!serverAddress || !subID || !appName || !baseURL || !os) {
        debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - Need Setting"));
        return std::nullopt;
    }
    config.serverAddress = *serverAddress;
    config.subID = *subID;
    config.appName = *appName;
    config.baseURL = *baseURL;
    config.os = *os;
    return config;
}

} // namespace kx
