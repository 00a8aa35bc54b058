#include "platform/hostlink/TunnelProviderProtocol.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/PropertyCodec.h"

namespace kx::hostlink {

namespace {
const QString kProviderBundleIdentifier = QStringLiteral("providerBundleIdentifier");
const QString kServerAddress = QStringLiteral("serverAddress");
const QString kUsername = QStringLiteral("username");
const QString kProviderConfiguration = QStringLiteral("providerConfiguration");
const QString kIncludeAllNetworks = QStringLiteral("includeAllNetworks");
const QString kExcludeLocalNetworks = QStringLiteral("excludeLocalNetworks");
const QString kDisconnectOnSleep = QStringLiteral("disconnectOnSleep");

[[noreturn]] void refuseProtocolField(const QString &field)
{
    throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("malformed protocol field ") + field);
}

QString text(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        refuseProtocolField(key);
    return value.toString();
}

bool protocolFlag(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        refuseProtocolField(key);
    return value.toBool();
}
} // namespace

QJsonObject TunnelProviderProtocol::toJson() const
{
    QJsonObject object {
        { kProviderBundleIdentifier, providerBundleIdentifier },
        { kServerAddress, serverAddress },
        { kProviderConfiguration, PropertyCodec::encodeMap(providerConfiguration) },
        { kIncludeAllNetworks, includeAllNetworks },
        { kExcludeLocalNetworks, excludeLocalNetworks },
        { kDisconnectOnSleep, disconnectOnSleep },
    };
    if (username)
        object.insert(kUsername, *username);
    return object;
}

TunnelProviderProtocol TunnelProviderProtocol::fromJson(const QJsonObject &object)
{
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = text(object, kProviderBundleIdentifier);
    protocol.serverAddress = text(object, kServerAddress);
    const auto username = object.value(kUsername);
    if (username.isString())
        protocol.username = username.toString();
    else if (!username.isUndefined() && !username.isNull())
        refuseProtocolField(kUsername);
    const auto configuration = object.value(kProviderConfiguration);
    if (configuration.isObject())
        protocol.providerConfiguration = PropertyCodec::decodeMap(configuration.toObject());
    else if (!configuration.isUndefined() && !configuration.isNull())
        refuseProtocolField(kProviderConfiguration);
    protocol.includeAllNetworks = protocolFlag(object, kIncludeAllNetworks);
    protocol.excludeLocalNetworks = protocolFlag(object, kExcludeLocalNetworks);
    protocol.disconnectOnSleep = protocolFlag(object, kDisconnectOnSleep);
    return protocol;
}

} // namespace kx::hostlink
