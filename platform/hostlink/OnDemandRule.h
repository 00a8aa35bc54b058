#pragma once

#include <QJsonObject>

namespace kx::hostlink {

/// One on-demand rule of a tunnel profile. Only connect rules make the host
/// start a tunnel again by itself.
struct OnDemandRule {
    enum class Action { connect, disconnect, evaluateConnection, ignore };
    /// Interface kinds the rule matches: 0 any, 1 Ethernet, 2 Wi-Fi, 3 cellular.
    enum InterfaceType : int { any = 0, ethernet = 1, wifi = 2, cellular = 3 };

    Action action = Action::connect;
    int interfaceTypeMatch = any;

    bool operator==(const OnDemandRule &) const = default;

    /// {"action": "connect"|"disconnect"|"evaluateConnection"|"ignore", "interfaceTypeMatch": 0..3}
    QJsonObject toJson() const;
    /// Throws PlatformError (HostError::badRequest) when malformed.
    static OnDemandRule fromJson(const QJsonObject &object);
};

} // namespace kx::hostlink
