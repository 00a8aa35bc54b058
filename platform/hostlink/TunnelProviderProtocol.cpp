/*
 * Converts a profile's provider protocol to and from JSON. Writing emits every field except a
 * username that is absent, and encodes the provider configuration with PropertyCodec. Reading goes
 * through FieldReader under the context "protocol". There, a missing bundle identifier or server
 * address becomes an empty string, a missing username stays absent, and a missing configuration
 * leaves the map empty.
 */
#include "platform/hostlink/TunnelProviderProtocol.h"

#include "platform/hostlink/FieldReader.h"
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
    // The username key is written only when set, so "no username" stays distinct from an empty
    // username when the profile is read back.
    if (username)
        object.insert(kUsername, *username);
    return object;
}

TunnelProviderProtocol TunnelProviderProtocol::fromJson(const QJsonObject &object)
{
    const FieldReader fields(object, QStringLiteral("protocol"));
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = fields.optionalText(kProviderBundleIdentifier).value_or(QString());
    protocol.serverAddress = fields.optionalText(kServerAddress).value_or(QString());
    protocol.username = fields.optionalText(kUsername);
    // decodeMap is the counterpart of the encodeMap call in toJson, turning the stored object back
    // into the map of typed values.
    if (const auto configuration = fields.optionalObject(kProviderConfiguration))
        protocol.providerConfiguration = PropertyCodec::decodeMap(*configuration);
    protocol.includeAllNetworks = fields.flag(kIncludeAllNetworks);
    protocol.excludeLocalNetworks = fields.flag(kExcludeLocalNetworks);
    protocol.disconnectOnSleep = fields.flag(kDisconnectOnSleep);
    return protocol;
}

} // namespace kx::hostlink
