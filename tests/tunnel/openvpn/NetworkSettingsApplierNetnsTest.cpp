// The applier against the real `ip` in a network namespace of the test's own:
// every lasting change is handed to the recorder before it is made, and a
// change the recorder refuses is never made (nothing of the settings stays).
// Needs root; the namespace goes with the process.

#include "platform/netsettings/NetworkSettingsApplier.h"
#include "platform/netsettings/NetworkSettingsError.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

using namespace kx;
using hostlink::NetworkChange;

namespace {

// Runs ip with the arguments and waits up to 10 s; ok is true only for a normal exit with code 0,
// and standard output is returned either way.
QByteArray ip(const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    process.waitForFinished(10000);
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

// A file that cannot be opened reads as empty, which state() then compares like any other content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class NetworkSettingsApplierNetnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without root, unshare and the ip commands would fail, so the test is skipped rather than
        // failed.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (a network namespace of its own)";
        // Moves this process into a fresh network namespace, so the links, routes and addresses
        // made here never touch the host's.
        ASSERT_EQ(::unshare(CLONE_NEWNET), 0);
        // Turns off IPv6 duplicate address detection so an added IPv6 address is usable at once; a
        // setting that cannot be opened is left as it is.
        for (const char *setting :
            { "/proc/sys/net/ipv6/conf/all/accept_dad", "/proc/sys/net/ipv6/conf/default/accept_dad" }) {
            QFile file(QString::fromLatin1(setting));
            if (file.open(QIODevice::WriteOnly))
                file.write("0\n");
        }
        for (const char *command :
            { "link set lo up", "link add uplink type veth peer name uplink-peer", "link set uplink up",
                "link set uplink-peer up", "addr add 10.201.0.2/24 dev uplink", "route add default via 10.201.0.1",
                "link add kxtun0 type veth peer name kxtun0-peer", "link set kxtun0-peer up",
                // Up already, as openvpn leaves its device: the device's own state is not the settings'.
                "link set kxtun0 up mtu 1400" }) {
            bool ok = false;
            ip(QString::fromLatin1(command).split(' '), &ok);
            ASSERT_TRUE(ok) << command;
        }
        // The test's own resolv.conf in the temporary directory, so /etc/resolv.conf is left
        // alone.
        QFile resolv(resolvConf());
        ASSERT_TRUE(resolv.open(QIODevice::WriteOnly));
        resolv.write("nameserver 10.201.0.53\n");
    }

    QString resolvConf() const { return dir.filePath("resolv.conf"); }

    NetworkSettingsApplier::Options options() const
    {
        NetworkSettingsApplier::Options o;
        o.dns.resolvConfPath = resolvConf();
        // Points at a file that is never created, so DNS goes to the resolv.conf path; a full run
        // records a resolv.conf change.
        o.dns.resolvedSocketPath = dir.filePath("no-resolved");
        return o;
    }

    static NetworkSettings settings()
    {
        NetworkSettings s;
        s.interfaceName = "kxtun0";
        s.tunnelRemoteAddress = "10.201.0.7";
        s.underlayGateway = "10.201.0.1";
        s.mtu = 1400;
        // One address with a /24 mask and the default route; the DNS server is 10.8.0.1.
        s.ipv4Settings = IPv4Settings { { "10.8.0.2" }, { "255.255.255.0" }, { IPv4Route::defaultRoute() }, {} };
        s.dnsSettings = DNSSettings { { "10.8.0.1" }, {}, QStringList { "" } };
        return s;
    }

    /// Everything the settings may change.
    QByteArray state() const
    {
        // Everything compared before and after: IPv4 and IPv6 routes of all tables, addresses one
        // per line, and resolv.conf. Link state is not included; kxtun0 is already up with mtu
        // 1400, matching settings().mtu.
        return ip({ "-4", "route", "show", "table", "all" }) + ip({ "-6", "route", "show", "table", "all" })
            + ip({ "-o", "addr" }) + readFile(resolvConf());
    }

    /// Whether a change is on the system now.
    bool isMade(const NetworkChange &change) const
    {
        switch (change.kind) {
        case NetworkChange::Kind::address:
            // The trailing space keeps one address from matching a longer one that starts with it.
            return ip({ "-o", "addr", "show", "dev", change.device }).contains(change.address.toUtf8() + ' ');
        case NetworkChange::Kind::route: {
            const QByteArray destination = change.address.endsWith(QLatin1String("/32"))
                ? change.address.chopped(3).toUtf8()
                : change.address.toUtf8();
            // Only routes with protocol 75 are listed; an IPv6 block shows up as a line starting
            // with "unreachable".
            for (const QByteArray &line :
                ip({ change.isIPv6() ? "-6" : "-4", "route", "show", "proto", "75" }).split('\n'))
                if (line.startsWith(destination + ' ') || line.startsWith("unreachable " + destination + ' '))
                    return true;
            return false;
        }
        case NetworkChange::Kind::resolvConf:
            return readFile(change.path) == change.written;
        case NetworkChange::Kind::resolvedLink:
            // No resolved service exists here, so such a change is never on the system.
            return false;
        }
        return false;
    }

    QTemporaryDir dir;
};

TEST_F(NetworkSettingsApplierNetnsTest, EachChangeIsRecordedBeforeItIsMadeAndARefusedOneIsNeverMade)
{
    struct Case {
        const char *name;
        int refuse; // index of the change the recorder refuses; -1: none
    };
    const Case cases[] = {
        { "every change recorded", -1 },
        { "the first change refused", 0 },
        { "a route refused", 3 },
        { "the DNS change refused", 6 },
    };
    // Each case starts from the state the previous one must have left, so a leftover from one case
    // fails the next comparison too.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = state();
        QList<NetworkChange> recorded;
        QStringList madeEarly;
        NetworkSettingsApplier applier(options());
        auto record = [&](NetworkChange change) -> QCoro::Task<void> {
            // Checked before the change is counted: anything already on the system when it is
            // handed over was made before it was recorded.
            if (isMade(change))
                madeEarly << change.description();
            // Refuses the change at index c.refuse, counting from 0; with -1 no count ever
            // matches. In the order server route, address, two halves, two IPv6 blocks,
            // resolv.conf, index 3 is the second half and index 6 is the DNS change.
            if (int(recorded.size()) == c.refuse)
                throw std::runtime_error("refused by the test");
            recorded << change;
            co_return;
        };
        bool failed = false;
        // The recorder throws std::runtime_error, yet only NetworkSettingsError is caught, so the
        // applier has to report a refusal as that error for the test to pass.
        try {
            kxtest::runTask(applier.apply(settings(), record));
        } catch (const NetworkSettingsError &) {
            failed = true;
        }
        EXPECT_TRUE(madeEarly.isEmpty()) << madeEarly.join(", ").toStdString();
        if (c.refuse < 0) {
            ASSERT_FALSE(failed);
            ASSERT_EQ(recorded.size(), 7) << "server route, address, two halves, two IPv6 blocks, resolv.conf";
            for (const auto &change : recorded)
                EXPECT_TRUE(isMade(change)) << change.description().toStdString();
            // A full apply stays in place until revert is called, and the state check below needs
            // it undone.
            applier.revert();
        } else {
            EXPECT_TRUE(failed);
            // Every change before the refused one was recorded, and none after it.
            EXPECT_EQ(recorded.size(), c.refuse);
        }
        // After a refusal there is no revert call, so the applier itself must undo what it had
        // already made.
        EXPECT_EQ(state(), before) << "nothing of the settings stays";
    }
}

} // namespace
