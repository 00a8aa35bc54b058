#pragma once

#include "platform/hostlink/TunnelProfile.h"

#include <QJsonObject>
#include <QVariantMap>
#include <sys/types.h>

namespace kx::hostlink {

/// What the host hands a provider with a start: the whole profile (its
/// protocol carries the provider configuration), the user the profile belongs
/// to (a provider running as root does that user's file work as that user)
/// and the start options.
struct ProviderStart {
    TunnelProfile profile;
    uid_t ownerUid = 0;
    gid_t ownerGid = 0;
    QVariantMap options;

    QJsonObject toJson() const;
    /// Throws PlatformError (HostError::badRequest) when malformed.
    static ProviderStart fromJson(const QJsonObject &object);
};

} // namespace kx::hostlink
