#pragma once

#include "platform/hostlink/TunnelProfile.h"

#include <QJsonObject>
#include <sys/types.h>

namespace kx::tunneld {

/// A profile as the host keeps it: the profile, the user it belongs to and
/// its place in the order of first saves.
struct StoredProfile {
    hostlink::TunnelProfile profile;
    uid_t ownerUid = 0;
    gid_t ownerGid = 0;
    qint64 sequence = 0;

    QJsonObject toJson() const;
    /// Throws PlatformError when malformed.
    static StoredProfile fromJson(const QJsonObject &object);
};

} // namespace kx::tunneld
