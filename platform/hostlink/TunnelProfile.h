#pragma once

#include "platform/hostlink/OnDemandRule.h"
#include "platform/hostlink/TunnelProviderProtocol.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace kx::hostlink {

/// One tunnel profile as the host keeps it and the application edits it.
struct TunnelProfile {
    /// Assigned by the host at the first save (a UUID text); empty before.
    QString identifier;
    std::optional<QString> localizedDescription;
    bool enabled = false;
    bool onDemandEnabled = false;
    QList<OnDemandRule> onDemandRules;
    std::optional<TunnelProviderProtocol> protocolConfiguration;

    bool operator==(const TunnelProfile &) const = default;

    /// True when the host should start the tunnel again by itself: enabled,
    /// on-demand on and at least one connect rule.
    bool wantsOnDemandConnect() const;

    QJsonObject toJson() const;
    /// Throws PlatformError (HostError::badRequest) when malformed.
    static TunnelProfile fromJson(const QJsonObject &object);
};

} // namespace kx::hostlink
