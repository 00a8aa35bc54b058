#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kx {

/// One IPv4 route of the tunnel: destination network and mask, optional gateway.
struct IPv4Route {
    QString destinationAddress;
    QString destinationSubnetMask;
    std::optional<QString> gatewayAddress;

    static IPv4Route defaultRoute() { return { QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), std::nullopt }; }
    bool isDefault() const { return destinationSubnetMask == QLatin1String("0.0.0.0"); }
    bool operator==(const IPv4Route &) const = default;
};

struct IPv4Settings {
    QStringList addresses;
    QStringList subnetMasks;
    QList<IPv4Route> includedRoutes;
    QList<IPv4Route> excludedRoutes;
    bool operator==(const IPv4Settings &) const = default;
};

struct IPv6Route {
    QString destinationAddress;
    int networkPrefixLength = 0;
    std::optional<QString> gatewayAddress;
    bool operator==(const IPv6Route &) const = default;
};

struct IPv6Settings {
    QStringList addresses;
    QList<int> networkPrefixLengths;
    QList<IPv6Route> includedRoutes;
    bool operator==(const IPv6Settings &) const = default;
};

struct DNSSettings {
    QStringList servers;
    QStringList searchDomains;
    /// Absent: the servers answer only the search domains; one empty text: every domain.
    std::optional<QStringList> matchDomains;
    bool operator==(const DNSSettings &) const = default;
};

/// The network settings of a packet tunnel: what the tunnel's interface gets
/// while it is up. The tunnel's own device and the underlay's gateway (the
/// route the tunnel's packets to the server keep taking) are part of it here.
struct NetworkSettings {
    QString tunnelRemoteAddress;
    QString interfaceName;
    QString underlayGateway;
    std::optional<IPv4Settings> ipv4Settings;
    std::optional<IPv6Settings> ipv6Settings;
    std::optional<DNSSettings> dnsSettings;
    std::optional<int> mtu;

    /// One line for debug logs; holds no credential.
    QString debugDescription() const;
    /// A record of the settings for the tunnel host.
    QJsonObject toJson() const;
    bool operator==(const NetworkSettings &) const = default;
};

} // namespace kx
