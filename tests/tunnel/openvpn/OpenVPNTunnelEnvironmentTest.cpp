/*
 * Checks how OpenVPNTunnelEnvironment::networkSettings turns the flat key/value environment from
 * openvpn into NetworkSettings. The result covers the interface name, MTU, IPv4 address and mask,
 * pushed routes, the IPv6 address and prefix, and DNS servers and search domains. Each test starts
 * from the one shared subnet-topology map. It then removes or inserts keys to show which parts of
 * the result appear and which stay absent.
 */
#include "tunnel/openvpn/OpenVPNTunnelEnvironment.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// As openvpn 2.6 reports a subnet-topology tunnel with a pushed route and DNS.
QMap<QString, QString> subnetEnvironment()
{
    // trusted_ip and route_net_gateway hold the same address here, so the first test cannot tell
    // which key feeds tunnelRemoteAddress and which feeds underlayGateway. The PROXY_HTTP option
    // does not reach the expected servers or search domains.
    return {
        { "dev", "kxtun0" },
        { "tun_mtu", "1500" },
        { "ifconfig_local", "10.8.0.2" },
        { "ifconfig_netmask", "255.255.255.0" },
        { "route_network_1", "192.0.2.0" },
        { "route_netmask_1", "255.255.255.0" },
        { "route_gateway_1", "10.8.0.1" },
        { "route_net_gateway", "10.201.0.1" },
        { "trusted_ip", "10.201.0.1" },
        { "foreign_option_1", "dhcp-option DNS 10.8.0.1" },
        { "foreign_option_2", "dhcp-option DOMAIN corp.example" },
        { "foreign_option_3", "dhcp-option PROXY_HTTP 1.2.3.4 8080" },
    };
}

TEST(OpenVPNTunnelEnvironmentTest, SubnetTunnelGivesAddressRoutesAndDNS)
{
    const auto settings = OpenVPNTunnelEnvironment::networkSettings(subnetEnvironment());
    EXPECT_EQ(settings.interfaceName, QStringLiteral("kxtun0"));
    EXPECT_EQ(settings.tunnelRemoteAddress, QStringLiteral("10.201.0.1"));
    EXPECT_EQ(settings.underlayGateway, QStringLiteral("10.201.0.1"));
    EXPECT_EQ(settings.mtu, 1500);
    ASSERT_TRUE(settings.ipv4Settings);
    EXPECT_EQ(settings.ipv4Settings->addresses, QStringList { "10.8.0.2" });
    EXPECT_EQ(settings.ipv4Settings->subnetMasks, QStringList { "255.255.255.0" });
    ASSERT_EQ(settings.ipv4Settings->includedRoutes.size(), 1);
    // The route keeps route_gateway_1 as its optional gateway. The extra parentheses are needed
    // because the braced initializer holds commas that the macro would otherwise split into
    // arguments.
    EXPECT_EQ(settings.ipv4Settings->includedRoutes[0],
        (IPv4Route { "192.0.2.0", "255.255.255.0", QStringLiteral("10.8.0.1") }));
    // The base map has no ifconfig_ipv6_* keys, so the IPv6 settings stay unset.
    EXPECT_FALSE(settings.ipv6Settings);
    ASSERT_TRUE(settings.dnsSettings);
    EXPECT_EQ(settings.dnsSettings->servers, QStringList { "10.8.0.1" });
    EXPECT_EQ(settings.dnsSettings->searchDomains, QStringList { "corp.example" });
}

TEST(OpenVPNTunnelEnvironmentTest, MissingPartsStayAbsent)
{
    struct Case {
        const char *drop;
        bool ipv4, dns;
    };
    // Dropping the local address removes IPv4 but keeps DNS. Dropping the DNS option, together
    // with the other foreign options below, removes DNS but keeps IPv4.
    const Case cases[] = { { "ifconfig_local", false, true }, { "foreign_option_1", true, false } };
    for (const auto &c : cases) {
        auto env = subnetEnvironment();
        env.remove(QString::fromUtf8(c.drop));
        // The DNS case strips all three foreign options so that no dhcp-option of any kind is left
        // behind to produce DNS settings.
        if (QLatin1String(c.drop) == QLatin1String("foreign_option_1")) {
            env.remove("foreign_option_2");
            env.remove("foreign_option_3");
        }
        const auto settings = OpenVPNTunnelEnvironment::networkSettings(env);
        EXPECT_EQ(bool(settings.ipv4Settings), c.ipv4) << c.drop;
        EXPECT_EQ(bool(settings.dnsSettings), c.dns) << c.drop;
    }
}

TEST(OpenVPNTunnelEnvironmentTest, IPv6TunnelIsRead)
{
    auto env = subnetEnvironment();
    env.insert("ifconfig_ipv6_local", "fd00::2");
    env.insert("ifconfig_ipv6_netbits", "64");
    // The route string carries its prefix as fd01::/48, and the test expects 48 to be split out as
    // the route's networkPrefixLength.
    env.insert("route_ipv6_network_1", "fd01::/48");
    const auto settings = OpenVPNTunnelEnvironment::networkSettings(env);
    ASSERT_TRUE(settings.ipv6Settings);
    EXPECT_EQ(settings.ipv6Settings->addresses, QStringList { "fd00::2" });
    EXPECT_EQ(settings.ipv6Settings->networkPrefixLengths, QList<int> { 64 });
    ASSERT_EQ(settings.ipv6Settings->includedRoutes.size(), 1);
    EXPECT_EQ(settings.ipv6Settings->includedRoutes[0].networkPrefixLength, 48);
}

} // namespace
