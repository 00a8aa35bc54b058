// The real keldrix-tunneld with an `ip` that answers only when the test lets
// it: a tunnel's network change waits for it, the host's other callers do not.

#include "platform/hostlink/NetworkChange.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "tests/support/RunTask.h"
#include "tests/support/ViciStandIn.h"
#include "tests/tunneld/HostFixture.h"
#include "tests/tunneld/IpStandIn.h"
#include "tests/tunneld/PersonalProfiles.h"
#include "tests/vpn/ikev2/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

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
bool startWith(kxtest::HostFixture &host, const kxtest::IpStandIn &ip, const QStringList &arguments = {})
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(ip.folder()) + ':' + path);
    const bool started = host.start(arguments);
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

/// The process `parent` runs now with exactly these words, if any.
bool runsChild(qint64 parent, const QStringList &words)
{
    const QByteArray wanted = words.join(QLatin1Char('\0')).toUtf8() + '\0';
    for (const auto &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, the rest follows its last parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toLongLong() != parent)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().endsWith(wanted))
            return true;
    }
    return false;
}

const auto firstHalf = NetworkChange::unreachableRoute(QStringLiteral("::/1"), 75);
const auto secondHalf = NetworkChange::unreachableRoute(QStringLiteral("8000::/1"), 75);

/// Starts the host with the stand-ins and the personal VPN up to the held `ip` call. charon lists an IPv4
/// tunnel to an IPv4 server once it is up, and gives no DNS servers: the tunnel's IPv6 block is all the host
/// changes.
void startPersonalTunnel(kxtest::HostFixture &host, const kxtest::IpStandIn &ip, kxtest::ViciStandIn &charon)
{
    ASSERT_TRUE(charon.isListening());
    ASSERT_TRUE(startWith(
        host, ip, { QStringLiteral("--charon-dns-file"), host.root() + QStringLiteral("/no-charon-dns.conf") }));
    ASSERT_TRUE(spinUntil([&] { return charon.count("get-shared") >= 1; }));
    const QByteArray ours = "keldrix-personal-" + QByteArray::number(uint(::geteuid()));
    vici::ViciMessage sas;
    auto &ike = sas.addSection(ours);
    ike.set("state", "ESTABLISHED").set("remote-host", "192.0.2.1").setList("local-vips", { "10.9.0.1" });
    ike.addSection("child-sas").addSection(ours + "-1").setList("remote-ts", { "0.0.0.0/0" });
    charon.streams["list-sas"] = { { "list-sa", sas } };

    const auto profile
        = kxtest::startablePersonalProfile(kxtest::makeCertificatePEM(QStringLiteral("Service CA")), "192.0.2.1");
    runTask(host.client().call(personal::request::save, { { personal::key::profile, profile.toJson() } }));
    ASSERT_TRUE(spinUntil([&] {
        try {
            runTask(
                host.client().call(personal::request::start, { { personal::key::password, QStringLiteral("pw") } }));
            return true;
        } catch (const PlatformError &error) {
            if (!error.is(HostError::domain, HostError::tunnelBusy))
                throw;
            return false; // still taking stock of charon
        }
    }));
    ASSERT_TRUE(spinUntil([&] { return ip.holding(); }));
}

TEST(SlowIpTest, ThePersonalVPNsIPv6BlockWaitsForIpWhileTheHostAnswersOthers)
{
    // Nothing of the block reaches this machine's routes.
    kxtest::IpStandIn ip(firstHalf.ipArguments().join(QLatin1Char(' ')), QStandardPaths::findExecutable("true"));
    kxtest::HostFixture host;
    kxtest::ViciStandIn charon(host.root() + QStringLiteral("/charon.vici"));
    startPersonalTunnel(host, ip, charon);
    if (HasFatalFailure())
        return;
    const auto call
        = [&](const QString &name, const QJsonObject &body = {}) { return runTask(host.client().call(name, body)); };
    const auto status = [&] { return call(personal::request::status).value(QStringLiteral("status")).toInt(); };

    // Root's request is answered while the host's `ip` still waits.
    EXPECT_NE(status(), int(VPNStatus::connected));
    EXPECT_TRUE(runsChild(host.hostPid(), QStringList { ip.program() } + firstHalf.ipArguments()))
        << "the host answered only once it had given up on the held `ip`";
    EXPECT_TRUE(ip.calls().filter(secondHalf.address).isEmpty()) << "the second half went ahead of the first";

    ASSERT_TRUE(ip.release());
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::connected); }));
    const QByteArray recorded = readFile(host.networkRecordPath());
    EXPECT_TRUE(recorded.contains("\"::/1\"") && recorded.contains("\"8000::/1\"")) << recorded.toStdString();

    call(personal::request::stop);
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::disconnected); }));
    ASSERT_TRUE(spinUntil([&] { return !readFile(host.networkRecordPath()).contains("::/1"); }));
    const QStringList made = ip.calls().filter(QRegularExpression(QStringLiteral(" (add|del) ")));
    const QStringList expected { firstHalf.ipArguments().join(QLatin1Char(' ')),
        secondHalf.ipArguments().join(QLatin1Char(' ')), secondHalf.ipUndoArguments().join(QLatin1Char(' ')),
        firstHalf.ipUndoArguments().join(QLatin1Char(' ')) };
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(host.running());
}

TEST(SlowIpTest, AStopDuringThePersonalVPNsNetworkChangeUndoesAllOfIt)
{
    // The `ip` the host waits for when SIGTERM comes.
    struct Case {
        const char *name;
        NetworkChange held;
    };
    const Case cases[] = {
        { "the first half of the IPv6 block being made", firstHalf },
        { "the first half made, the second being made", secondHalf },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::IpStandIn ip(c.held.ipArguments().join(QLatin1Char(' ')), QStandardPaths::findExecutable("true"));
        kxtest::HostFixture host;
        kxtest::ViciStandIn charon(host.root() + QStringLiteral("/charon.vici"));
        startPersonalTunnel(host, ip, charon);
        if (HasFatalFailure())
            return;

        ASSERT_EQ(::kill(pid_t(host.hostPid()), SIGTERM), 0);
        // The host takes the tunnel out of charon as it goes: the stand-in must answer meanwhile.
        ASSERT_TRUE(spinUntil([&] { return !host.running(); }, std::chrono::seconds(30)));
        EXPECT_EQ(host.exitCode(), 0);
        const QStringList made = ip.calls().filter(QRegularExpression(QStringLiteral(" (add|del) ")));
        const QStringList added = made.filter(QStringLiteral(" add "));
        EXPECT_TRUE(added.contains(c.held.ipArguments().join(QLatin1Char(' ')))) << made.join('\n').toStdString();
        for (const auto &change : { firstHalf, secondHalf }) {
            const qsizetype add = made.indexOf(change.ipArguments().join(QLatin1Char(' ')));
            if (add < 0)
                continue;
            EXPECT_GT(made.lastIndexOf(change.ipUndoArguments().join(QLatin1Char(' '))), add)
                << change.address.toStdString() << " was made and never undone: " << made.join('\n').toStdString();
        }
        EXPECT_FALSE(readFile(host.networkRecordPath()).contains("::/1")) << "left for the next start to undo";
    }
}

} // namespace
