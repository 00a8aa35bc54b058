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

TEST(SlowIpTest, ATunnelsChangeWaitsForIpWhileTheHostAnswersOthers)
{
    const QString realIp = kxtest::IpStandIn::realIp();
    ASSERT_FALSE(realIp.isEmpty());
    kxtest::IpStandIn ip(QStringLiteral("route show exact 10.77.0.0/24"), realIp);
    kxtest::HostFixture host;
    // Both asked at once: the second check waits for the first. kxtun0 does not exist here, so the real
    // `ip` finds neither route and the undo takes nothing away.
    host.addProvider(kProvider,
        { QStringLiteral("--route"), QStringLiteral("10.77.0.0/24"), QStringLiteral("--route"),
            QStringLiteral("10.78.0.0/24") });
    {
        // The host finds the stand-in first; the test's own processes keep the machine's.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(ip.folder()) + ':' + path);
        const bool started = host.start();
        qputenv("PATH", path);
        ASSERT_TRUE(started);
    }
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
    const QStringList expected {
        "route show exact 10.77.0.0/24 proto 75 dev kxtun0",
        "route show exact 10.78.0.0/24 proto 75 dev kxtun0",
        "route del 10.78.0.0/24 dev kxtun0 proto 75",
        "route del 10.77.0.0/24 dev kxtun0 proto 75",
    };
    EXPECT_EQ(ip.calls().filter(QStringLiteral(" 10.7")), expected);
    EXPECT_TRUE(host.running());
}

} // namespace
