/*
 * Converts a stored profile record to and from a JSON object holding the nested profile, the
 * owner's uid and gid as numbers, and the sequence. fromJson throws PlatformError with
 * configurationReadWriteFailed when the profile is not an object or an owner id is not a number.
 */
#include "platform/tunneld/StoredProfile.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/Protocol.h"

namespace kx::tunneld {

namespace {
// The record keeps the protocol's names for what it shares with it.
const QString &kProfile = hostlink::key::profile;
const QString &kOwnerUid = hostlink::key::ownerUid;
const QString &kOwnerGid = hostlink::key::ownerGid;
const QString kSequence = QStringLiteral("sequence");
} // namespace

QJsonObject StoredProfile::toJson() const
{
    // Owner ids are widened to qint64 so they go in as JSON numbers.
    return QJsonObject {
        { kProfile, profile.toJson() },
        { kOwnerUid, qint64(ownerUid) },
        { kOwnerGid, qint64(ownerGid) },
        { kSequence, sequence },
    };
}

StoredProfile StoredProfile::fromJson(const QJsonObject &object)
{
    const auto profile = object.value(kProfile);
    const auto uid = object.value(kOwnerUid);
    const auto gid = object.value(kOwnerGid);
    if (!profile.isObject() || !uid.isDouble() || !gid.isDouble())
        throw PlatformError(
            VPNError::domain, VPNError::configurationReadWriteFailed, QStringLiteral("malformed profile record"));
    StoredProfile stored;
    stored.profile = hostlink::TunnelProfile::fromJson(profile.toObject());
    stored.ownerUid = uid_t(uid.toInteger());
    stored.ownerGid = gid_t(gid.toInteger());
    // Unchecked: a missing or non-numeric sequence reads as 0.
    stored.sequence = object.value(kSequence).toInteger();
    return stored;
}

} // namespace kx::tunneld
