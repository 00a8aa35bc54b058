/*
 * Turns NetworkSettings into a one-line log text and into a JSON record for the tunnel host. Both
 * use describe() for IPv4 routes, so a route reads the same in the log and in the record. Each
 * optional section (MTU, IPv4, IPv6, DNS) appears only when it is set.
 */
#include "platform/netsettings/NetworkSettings.h"

#include <QJsonArray>

namespace kx {

namespace {

QString describe(const IPv4Route &route)
{
    QString text = route.destinationAddress + QLatin1Char('/') + route.destinationSubnetMask;
    if (route.gatewayAddress)
        text += QLatin1String(" via ") + *route.gatewayAddress;
    return text;
}

} // namespace

QString NetworkSettings::debugDescription() const
{
    QStringList parts;
    parts << QStringLiteral("remote=%1").arg(tunnelRemoteAddress);
    // Empty device and underlay fields are left out rather than shown as "dev=".
    if (!interfaceName.isEmpty())
        parts << QStringLiteral("dev=%1").arg(interfaceName);
    if (!underlayGateway.isEmpty())
        parts << QStringLiteral("underlay=%1").arg(underlayGateway);
    if (mtu)
        parts << QStringLiteral("mtu=%1").arg(*mtu);
    if (ipv4Settings) {
        QStringList routes;
        for (const auto &route : ipv4Settings->includedRoutes)
            routes << describe(route);
        parts << QStringLiteral("ipv4=[%1 mask %2 routes %3]")
                     .arg(ipv4Settings->addresses.join(QLatin1Char(',')),
                         ipv4Settings->subnetMasks.join(QLatin1Char(',')), routes.join(QLatin1Char(',')));
    }
    if (ipv6Settings) {
        QStringList addresses;
        // When a prefix length is missing for an address, 128 is shown, the same default that
        // steps() uses for IPv6 addresses. For example, with two addresses and one length, the
        // second prints as "/128".
        for (qsizetype i = 0; i < ipv6Settings->addresses.size(); ++i)
            addresses << ipv6Settings->addresses[i] + QLatin1Char('/')
                    + QString::number(ipv6Settings->networkPrefixLengths.value(i, 128));
        parts << QStringLiteral("ipv6=[%1]").arg(addresses.join(QLatin1Char(',')));
    }
    if (dnsSettings) {
        // Absent match domains print as none, and a present list is quoted, so a single empty
        // entry (every domain) shows as "" and stays distinct from absence.
        parts << QStringLiteral("dns=[%1 search %2 match %3]")
                     .arg(dnsSettings->servers.join(QLatin1Char(',')),
                         dnsSettings->searchDomains.join(QLatin1Char(',')),
                         dnsSettings->matchDomains
                             ? QLatin1Char('"') + dnsSettings->matchDomains->join(QLatin1Char(',')) + QLatin1Char('"')
                             : QStringLiteral("none"));
    }
    // Shape of the result: "NetworkSettings(remote=… dev=… mtu=…)", with the parts joined by
    // single spaces.
    return QStringLiteral("NetworkSettings(") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QJsonObject NetworkSettings::toJson() const
{
    // The remote address and interface name are written even when empty. The underlay gateway is
    // not part of the record.
    QJsonObject object { { QStringLiteral("tunnelRemoteAddress"), tunnelRemoteAddress },
        { QStringLiteral("interfaceName"), interfaceName } };
    if (mtu)
        object.insert(QStringLiteral("mtu"), *mtu);
    if (ipv4Settings) {
        QJsonArray routes;
        for (const auto &route : ipv4Settings->includedRoutes)
            routes.append(describe(route));
        object.insert(QStringLiteral("ipv4"),
            QJsonObject { { QStringLiteral("addresses"), QJsonArray::fromStringList(ipv4Settings->addresses) },
                { QStringLiteral("subnetMasks"), QJsonArray::fromStringList(ipv4Settings->subnetMasks) },
                { QStringLiteral("includedRoutes"), routes } });
    }
    // Only the IPv6 addresses go into the record; prefix lengths and IPv6 routes are not included.
    if (ipv6Settings)
        object.insert(QStringLiteral("ipv6"),
            QJsonObject { { QStringLiteral("addresses"), QJsonArray::fromStringList(ipv6Settings->addresses) } });
    if (dnsSettings) {
        QJsonObject dns { { QStringLiteral("servers"), QJsonArray::fromStringList(dnsSettings->servers) },
            { QStringLiteral("searchDomains"), QJsonArray::fromStringList(dnsSettings->searchDomains) } };
        // The matchDomains key is written only when the list is present, so a reader can tell
        // absent from empty.
        if (dnsSettings->matchDomains)
            dns.insert(QStringLiteral("matchDomains"), QJsonArray::fromStringList(*dnsSettings->matchDomains));
        object.insert(QStringLiteral("dns"), dns);
    }
    return object;
}

} // namespace kx
