/*
 * Tests the parts of the applier and the DNS configurator that run no command.
 * NetworkSettingsApplier::plan turns settings into argument lists for ip, or throws
 * NetworkSettingsError for a value that is not an address, mask, name or size it accepts.
 * DnsConfigurator rewrites a resolv.conf in a temporary directory and restores it on revert unless
 * another writer changed it in the meantime. Plans are compared as lines, each argument list
 * joined by spaces.
 */
#include "platform/netsettings/NetworkSettingsApplier.h"

#include "platform/netsettings/DnsConfigurator.h"
#include "platform/netsettings/NetworkSettingsError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Baseline settings: one IPv4 address with a /24 mask, the default route, and no IPv6 settings;
// each test changes only what it checks.
NetworkSettings defaultRouteSettings()
{
    NetworkSettings settings;
    settings.interfaceName = "kxtun0";
    settings.tunnelRemoteAddress = "10.201.0.1";
    settings.underlayGateway = "10.201.0.254";
    settings.mtu = 1500;
    IPv4Settings v4;
    v4.addresses = { "10.8.0.2" };
    v4.subnetMasks = { "255.255.255.0" };
    v4.includedRoutes = { IPv4Route::defaultRoute() };
    settings.ipv4Settings = v4;
    return settings;
}

QStringList joined(const QList<QStringList> &commands)
{
    QStringList lines;
    for (const auto &command : commands)
        lines << command.join(' ');
    return lines;
}

TEST(NetworkSettingsApplierTest, DefaultRouteBecomesTwoHalvesBesideAHostRouteToTheServer)
{
    EXPECT_EQ(joined(NetworkSettingsApplier::plan(defaultRouteSettings())),
        (QStringList {
            "link set dev kxtun0 up mtu 1500",
            "route add 10.201.0.1/32 via 10.201.0.254 proto 75",
            "addr add 10.8.0.2/24 dev kxtun0",
            "route add 0.0.0.0/1 dev kxtun0 proto 75",
            "route add 128.0.0.0/1 dev kxtun0 proto 75",
            "-6 route add unreachable ::/1 proto 75",
            "-6 route add unreachable 8000::/1 proto 75",
        }));
}

TEST(NetworkSettingsApplierTest, TunnelWithIPv6CarriesItInsteadOfBlockingIt)
{
    auto settings = defaultRouteSettings();
    settings.ipv4Settings->includedRoutes = { IPv4Route { "192.0.2.7", "255.255.255.0", QStringLiteral("10.8.0.1") } };
    // An IPv6 route with prefix 0 is split into halves through the device, just like the IPv4
    // default.
    settings.ipv6Settings = IPv6Settings { { "fd00::2" }, { 64 }, { IPv6Route { "::", 0, std::nullopt } } };
    const QStringList plan = joined(NetworkSettingsApplier::plan(settings));
    EXPECT_TRUE(plan.contains("route add 192.0.2.0/24 via 10.8.0.1 dev kxtun0 proto 75"))
        << plan.join('\n').toStdString();
    EXPECT_TRUE(plan.contains("-6 addr add fd00::2/64 dev kxtun0"));
    EXPECT_TRUE(plan.contains("-6 route add ::/1 dev kxtun0 proto 75"));
    EXPECT_FALSE(plan.join('\n').contains("unreachable"));
}

TEST(NetworkSettingsApplierTest, ValuesThatAreNotAddressesNeverReachACommand)
{
    struct Case {
        const char *name;
        std::function<void(NetworkSettings &)> spoil;
    };
    // Each case spoils one field of valid settings and plan must throw: text starting with a dash,
    // a hostname, a mask whose ones are not contiguous, a name with a space, the word "via" as a
    // gateway, an IPv6 gateway in the IPv4 field, and an MTU of 10.
    const Case cases[] = {
        { "option as address", [](auto &s) { s.ipv4Settings->addresses = { "-batch" }; } },
        { "hostname as address", [](auto &s) { s.ipv4Settings->addresses = { "evil.example" }; } },
        { "gappy mask", [](auto &s) { s.ipv4Settings->subnetMasks = { "255.0.255.0" }; } },
        { "interface with space", [](auto &s) { s.interfaceName = "kx tun"; } },
        { "interface as option", [](auto &s) { s.interfaceName = "-force"; } },
        { "route gateway word",
            [](auto &s) {
                s.ipv4Settings->includedRoutes = { IPv4Route { "192.0.2.0", "255.255.255.0", QStringLiteral("via") } };
            } },
        { "gateway v6 in v4", [](auto &s) { s.underlayGateway = "fe80::1"; } },
        { "tiny mtu", [](auto &s) { s.mtu = 10; } },
    };
    for (const auto &c : cases) {
        auto settings = defaultRouteSettings();
        c.spoil(settings);
        EXPECT_THROW(NetworkSettingsApplier::plan(settings), NetworkSettingsError) << c.name;
    }
}

TEST(DnsConfiguratorTest, RewritesResolvConfAndRestoresItUnlessSomeoneElseChangedIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("resolv.conf");
    const QByteArray original = "nameserver 10.201.0.53\n";
    auto write = [&](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    auto read = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    DnsConfigurator::Options options;
    options.resolvConfPath = path;
    options.resolvedSocketPath = dir.filePath("no-resolved");

    struct Case {
        const char *name;
        bool otherWriterMeanwhile;
        QByteArray expectedAfterRevert;
    };
    const Case cases[] = {
        { "restored", false, original },
        { "left to the other writer", true, "nameserver 9.9.9.9\n" },
    };
    for (const auto &c : cases) {
        // Reset at the start of each case, so the second case does not begin with the first case's
        // result.
        write(original);
        DnsConfigurator dns(options);
        dns.apply("kxtun0", DNSSettings { { "10.8.0.1" }, { "corp.example" }, QStringList { "" } });
        // Both the pushed server and the search domain are written, and the previous nameserver is
        // gone.
        EXPECT_TRUE(read().contains("nameserver 10.8.0.1\nsearch corp.example\n")) << c.name;
        EXPECT_FALSE(read().contains("10.201.0.53")) << c.name;
        // Another writer replacing the file between apply and revert; revert must then leave that
        // content as it is.
        if (c.otherWriterMeanwhile)
            write("nameserver 9.9.9.9\n");
        dns.revert();
        EXPECT_EQ(read(), c.expectedAfterRevert) << c.name;
    }
}

TEST(DnsConfiguratorTest, PushedValuesCannotAddResolverOptions)
{
    // A newline in a server or domain would add an options line of its own, and a space would
    // split a domain into two; resolvConfText must refuse all three.
    const DNSSettings cases[] = {
        { { "10.8.0.1\noptions ndots:15" }, {}, std::nullopt },
        { { "10.8.0.1" }, { "corp.example\noptions rotate" }, std::nullopt },
        { { "10.8.0.1" }, { "a b" }, std::nullopt },
    };
    for (const auto &dns : cases)
        EXPECT_THROW(DnsConfigurator::resolvConfText("kxtun0", dns), NetworkSettingsError);
}

} // namespace
