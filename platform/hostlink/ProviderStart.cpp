/*
 * Converts a provider's start to and from the JSON object the host sends it. The profile nests its
 * own JSON, the owner ids travel as numbers, the options go through PropertyCodec, and the CA file
 * is written only when one is set.
 */
#include "platform/hostlink/ProviderStart.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/PropertyCodec.h"
#include "platform/hostlink/Protocol.h"

namespace kx::hostlink {

QJsonObject ProviderStart::toJson() const
{
    QJsonObject object {
        { key::profile, profile.toJson() },
        { key::ownerUid, qint64(ownerUid) },
        { key::ownerGid, qint64(ownerGid) },
        { key::options, PropertyCodec::encodeMap(options) },
    };
    // An empty CA path is left out; a reader then finds the key missing, gets an empty string and
    // uses the system trust store.
    if (!webAPICAFile.isEmpty())
        object.insert(key::webAPICAFile, webAPICAFile);
    return object;
}

ProviderStart ProviderStart::fromJson(const QJsonObject &object)
{
    const auto profile = object.value(key::profile);
    const auto uid = object.value(key::ownerUid);
    const auto gid = object.value(key::ownerGid);
    // Only the profile and both ids are required, and a negative id such as -1 is refused rather
    // than cast to uid_t or gid_t. Missing options read as an empty object.
    if (!profile.isObject() || !uid.isDouble() || !gid.isDouble() || uid.toInteger() < 0 || gid.toInteger() < 0)
        throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("malformed start"));
    ProviderStart start;
    start.profile = TunnelProfile::fromJson(profile.toObject());
    start.ownerUid = uid_t(uid.toInteger());
    start.ownerGid = gid_t(gid.toInteger());
    start.options = PropertyCodec::decodeMap(object.value(key::options).toObject());
    start.webAPICAFile = object.value(key::webAPICAFile).toString();
    return start;
}

} // namespace kx::hostlink
