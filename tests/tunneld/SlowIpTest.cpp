// The real keldrix-tunneld with an `ip` that answers only when the test lets
// it: a tunnel's network change waits for it, the host's other callers do not.

#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tests/tunneld/IpStandIn.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

const QString kProvider = QStringLiteral("net.kxtest.app.systemextension");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Starts the host with the stand-in first in its PATH; the test's own processes keep the machine's `ip`.
bool startWith(kxtest::HostFixture &host, const kxtest::IpStandIn &ip)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(ip.folder()) + ':' + path);
    const bool started = host.start();
    qputenv("PATH", path);
    return started;
}

/// Both routes are asked for at once. kxtun0 does not exist here, so the real `ip` finds neither and
/// their undo takes nothing away.
const QStringList kTwoRoutes { QStringLiteral("--route"), QStringLiteral("10.77.0.0/24"), QStringLiteral("--route"),
    QStringLiteral("10.78.0.0/24") };

const QStringList kRoutesUndone {
    "route del 10.78.0.0/24 dev kxtun0 proto 75",
    "route del 10.77.0.0/24 dev kxtun0 proto 75",
};

TEST(SlowIpTest, ATunnelsChangeWaitsForIpWhileTheHostAnswersOthers)
{
    const QString realIp = kxtest::IpStandIn::realIp();
    ASSERT_FALSE(realIp.isEmpty());
    kxtest::IpStandIn ip(QStringLiteral("route show exact 10.77.0.0/24"), realIp);
    kxtest::HostFixture host;
    host.addProvider(kProvider, kTwoRoutes);
    ASSERT_TRUE(startWith(host, ip));
    auto manager = host.saveProfile(kProvider);
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(spinUntil([&] { return ip.holding(); }));

    // Root's request is answered while the tunnel's change still waits for `ip`.
    const auto all = runTask(TunnelProviderManager::loadAllFromPreferences(&host.client()));
    EXPECT_EQ(all.size(), 1);
    EXPECT_FALSE(readFile(host.networkRecordPath()).contains("10.77.0.0/24"))
        << "the host answered only once the held check had ended";
    EXPECT_TRUE(ip.calls().filter(QStringLiteral("10.78.0.0/24")).isEmpty())
        << "a check started before the one ahead of it ended";
    EXPECT_NE(manager->connection().status(), VPNStatus::connected);

    ASSERT_TRUE(ip.release());
    ASSERT_TRUE(spinUntil([&] { return manager->connection().status() == VPNStatus::connected; }));
    const QByteArray recorded = readFile(host.networkRecordPath());
    ASSERT_TRUE(recorded.contains("10.77.0.0/24"));
    EXPECT_LT(recorded.indexOf("10.77.0.0/24"), recorded.indexOf("10.78.0.0/24"));

    runTask(manager->connection().stopVPNTunnel());
    ASSERT_TRUE(spinUntil([&] { return manager->connection().status() == VPNStatus::disconnected; }));
    EXPECT_FALSE(readFile(host.networkRecordPath()).contains("10.7")) << "the record is empty again";
    const QStringList expected = QStringList {
        "route show exact 10.77.0.0/24 proto 75 dev kxtun0",
        "route show exact 10.78.0.0/24 proto 75 dev kxtun0",
    } + kRoutesUndone;
    EXPECT_EQ(ip.calls().filter(QStringLiteral(" 10.7")), expected);
    EXPECT_TRUE(host.running());
}

TEST(SlowIpTest, WhatATunnelRecordedIsUndoneWhenTheHostGoesDown)
{
    // The undo that the tunnel's end asks for may still wait for its turn when the event loop stops.
    const QString realIp = kxtest::IpStandIn::realIp();
    ASSERT_FALSE(realIp.isEmpty());
    kxtest::IpStandIn ip(QStringLiteral("no call is held"), realIp);
    kxtest::HostFixture host;
    const QString resolvConf = host.root() + QStringLiteral("/resolv.conf");
    const QByteArray original = "nameserver 192.0.2.53\n";
    {
        QFile file(resolvConf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    host.addProvider(kProvider, kTwoRoutes + QStringList { QStringLiteral("--rewrite"), resolvConf });
    ASSERT_TRUE(startWith(host, ip));
    auto manager = host.saveProfile(kProvider);
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(spinUntil([&] { return manager->connection().status() == VPNStatus::connected; }));
    ASSERT_NE(readFile(resolvConf), original);

    host.stop();
    ASSERT_FALSE(host.running());
    EXPECT_EQ(readFile(resolvConf), original);
    // Partly in the record's turn and the rest at its end (again), or all in one of them.
    QStringList undone = ip.calls().filter(QStringLiteral("route del"));
    undone.removeDuplicates();
    EXPECT_EQ(undone, kRoutesUndone);
    EXPECT_FALSE(readFile(host.networkRecordPath()).contains("10.7")) << "left for the next start to undo";
}

} // namespace
