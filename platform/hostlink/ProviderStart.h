#pragma once

#include "platform/hostlink/TunnelProfile.h"

#include <QJsonObject>
#include <QVariantMap>
#include <sys/types.h>

namespace kx::hostlink {

/// What the host hands a provider with a start: the whole profile (its
/// protocol carries the provider configuration), the user the profile belongs
/// to (a provider running as root does that user's file work as that user),
/// the start options and the CA file of the profile's web API.
struct ProviderStart {
    TunnelProfile profile;
    uid_t ownerUid = 0;
    gid_t ownerGid = 0;
    QVariantMap options;
    /// The CA the provider trusts alone for the profile's web API, as the
    /// host's configuration names it; empty: the system's trust store.
    QString webAPICAFile;

    QJsonObject toJson() const;
    /// Throws PlatformError (HostError::badRequest) when malformed.
    static ProviderStart fromJson(const QJsonObject &object);
};

} // namespace kx::hostlink
