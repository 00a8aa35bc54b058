#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kx::hostlink {

/// The tunnel protocol of a profile: which provider runs it, against which
/// server, with which provider configuration and routing options.
struct TunnelProviderProtocol {
    /// Names the provider executable in the host's registry.
    QString providerBundleIdentifier;
    QString serverAddress;
    std::optional<QString> username;
    /// Typed values (see PropertyCodec).
    QVariantMap providerConfiguration;
    bool includeAllNetworks = false;
    bool excludeLocalNetworks = false;
    bool disconnectOnSleep = false;

    bool operator==(const TunnelProviderProtocol &) const = default;

    QJsonObject toJson() const;
    /// Throws PlatformError (HostError::badRequest) when malformed.
    static TunnelProviderProtocol fromJson(const QJsonObject &object);
};

} // namespace kx::hostlink
