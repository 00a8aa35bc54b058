/*
 * Turns the environment openvpn reports at tunnel-up into NetworkSettings: the interface, remote
 * address, underlay gateway and MTU; then the IPv4 address and its numbered routes, the IPv6
 * address and its numbered routes, and DNS from the pushed foreign_option_N lines. Each numbered
 * series is read from 1 upward and stops at the first missing or empty entry, so a gap ends the
 * list. Pushed options are split with the profile filter's tokenizer, so their quoting is read the
 * same way openvpn reads it.
 */
#include "tunnel/openvpn/OpenVPNTunnelEnvironment.h"

#include "tunnel/openvpn/OpenVPNProfileFilter.h"

namespace kx {

NetworkSettings OpenVPNTunnelEnvironment::networkSettings(const QMap<QString, QString> &env)
{
    NetworkSettings settings;
    settings.interfaceName = env.value(QStringLiteral("dev"));
    settings.tunnelRemoteAddress = env.value(QStringLiteral("trusted_ip"));
    settings.underlayGateway = env.value(QStringLiteral("route_net_gateway"));
    bool ok = false;
    // A missing or non-numeric tun_mtu fails toInt, and settings.mtu keeps its default.
    const int mtu = env.value(QStringLiteral("tun_mtu")).toInt(&ok);
    if (ok)
        settings.mtu = mtu;

    const QString local = env.value(QStringLiteral("ifconfig_local"));
    if (!local.isEmpty()) {
        IPv4Settings v4;
        v4.addresses << local;
        // Subnet topology reports a netmask; point-to-point reports the peer.
        v4.subnetMasks << env.value(QStringLiteral("ifconfig_netmask"), QStringLiteral("255.255.255.255"));
        // With route_network_1 and route_network_2 set and _3 absent, two routes are read; with
        // only _2 set, none are.
        for (int n = 1;; ++n) {
            const QString network = env.value(QStringLiteral("route_network_%1").arg(n));
            if (network.isEmpty())
                break;
            IPv4Route route { network,
                env.value(QStringLiteral("route_netmask_%1").arg(n), QStringLiteral("255.255.255.255")), std::nullopt };
            const QString gateway = env.value(QStringLiteral("route_gateway_%1").arg(n));
            if (!gateway.isEmpty())
                route.gatewayAddress = gateway;
            v4.includedRoutes << route;
        }
        settings.ipv4Settings = v4;
    }

    const QString local6 = env.value(QStringLiteral("ifconfig_ipv6_local"));
    if (!local6.isEmpty()) {
        IPv6Settings v6;
        v6.addresses << local6;
        // A missing netbits gives a single-address prefix of 128.
        v6.networkPrefixLengths << env.value(QStringLiteral("ifconfig_ipv6_netbits"), QStringLiteral("128")).toInt();
        for (int n = 1;; ++n) {
            const QString network = env.value(QStringLiteral("route_ipv6_network_%1").arg(n));
            if (network.isEmpty())
                break;
            const qsizetype slash = network.indexOf(QLatin1Char('/'));
            // "2001:db8::/64" gives address "2001:db8::" and prefix 64. Without a slash, left(-1)
            // returns the whole string and the prefix is 128.
            IPv6Route route { network.left(slash), slash < 0 ? 128 : network.mid(slash + 1).toInt(), std::nullopt };
            const QString gateway = env.value(QStringLiteral("route_ipv6_gateway_%1").arg(n));
            if (!gateway.isEmpty())
                route.gatewayAddress = gateway;
            v6.includedRoutes << route;
        }
        settings.ipv6Settings = v6;
    }

    DNSSettings dns;
    for (int n = 1;; ++n) {
        const QString option = env.value(QStringLiteral("foreign_option_%1").arg(n));
        if (option.isEmpty())
            break;
        const auto words = OpenVPNProfileFilter::tokenize(option.toUtf8());
        if (!words || words->size() < 3 || words->at(0) != "dhcp-option")
            continue;
        const QString kind = QString::fromUtf8(words->at(1)).toUpper();
        if (kind == QLatin1String("DNS") || kind == QLatin1String("DNS6"))
            dns.servers << QString::fromUtf8(words->at(2));
        else if (kind == QLatin1String("DOMAIN") || kind == QLatin1String("DOMAIN-SEARCH"))
            dns.searchDomains << QString::fromUtf8(words->at(2));
    }
    // Search domains without any server are dropped together with the rest of the DNS settings.
    if (!dns.servers.isEmpty())
        settings.dnsSettings = dns;
    return settings;
}

} // namespace kx
