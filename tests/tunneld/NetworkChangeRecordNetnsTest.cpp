// Undoing recorded routes and addresses in a network namespace of the test's
// own: exact (a route someone else put in our route's place stays) and harmless
// when repeated. Needs root; the namespace goes with the process.

#include "platform/tunneld/NetworkChangeRecord.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

using namespace kx::tunneld;
using kx::hostlink::NetworkChange;
using kxtest::runTask;

namespace {

// Runs `ip` from PATH and waits up to ten seconds; `ok` is true only for a normal exit with code
// 0, and stdout is returned either way.
QByteArray ip(const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    process.waitForFinished(10000);
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

// Splits on single spaces, so no argument may contain a space; a failed ASSERT here returns only
// from this helper, and the calling test goes on with the failure recorded.
void ipOrFail(const QString &command)
{
    bool ok = false;
    ip(command.split(' '), &ok);
    ASSERT_TRUE(ok) << "ip " << command.toStdString();
}

/// Routes of both families in every table, rules and addresses.
QByteArray networkState()
{
    // Errors are ignored, so a failing query adds only what it printed; the states are compared
    // byte for byte, so flags or ordering that change on their own would break the comparisons.
    return ip({ "-4", "route", "show", "table", "all" }) + ip({ "-6", "route", "show", "table", "all" })
        + ip({ "rule" }) + ip({ "-6", "rule" }) + ip({ "-o", "addr" });
}

class NetworkChangeRecordNetnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (a network namespace of its own)";
        // Each SetUp unshares again, so every test starts in a fresh namespace that holds only a
        // loopback device, which is down.
        ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "unshare";
        // No duplicate address detection: addresses would change their flags while the test compares.
        for (const char *setting :
            { "/proc/sys/net/ipv6/conf/all/accept_dad", "/proc/sys/net/ipv6/conf/default/accept_dad" }) {
            // Best effort: the setting is skipped when the file cannot be opened.
            QFile file(QString::fromLatin1(setting));
            if (file.open(QIODevice::WriteOnly))
                file.write("0\n");
        }
        for (const char *command : { "link set lo up", "link add uplink type veth peer name uplink-peer",
                 "link set uplink up", "link set uplink-peer up", "addr add 10.201.0.2/24 dev uplink",
                 "addr add fd01::2/64 dev uplink nodad", "route add default via 10.201.0.1",
                 "link add kxtun0 type veth peer name kxtun0-peer", "link set kxtun0 up", "link set kxtun0-peer up" })
            ipOrFail(QString::fromLatin1(command));
    }

    // A tunnel's usual set: a server route via the uplink gateway, the tunnel address, two /1
    // halves that send all IPv4 into kxtun0 alongside the default route, and two unreachable /1
    // halves that block IPv6; 75 appears as `proto 75` in the commands.
    QList<NetworkChange> tunnelChanges() const
    {
        return {
            NetworkChange::routeTo("10.201.0.7/32", "10.201.0.1", {}, 75),
            NetworkChange::addressOn("kxtun0", "10.8.0.2/24"),
            NetworkChange::routeTo("0.0.0.0/1", {}, "kxtun0", 75),
            NetworkChange::routeTo("128.0.0.0/1", {}, "kxtun0", 75),
            NetworkChange::unreachableRoute("::/1", 75),
            NetworkChange::unreachableRoute("8000::/1", 75),
        };
    }

    // Within a test, every case opens a record at the same path in this folder.
    QTemporaryDir dir;
};

TEST_F(NetworkChangeRecordNetnsTest, UndoingIsExactAndHarmlessWhenRepeated)
{
    struct Case {
        const char *name;
        QString othersCommand; // run after the tunnel's changes, before the undo
        QByteArray othersRoute; // must still be there afterwards
    };
    // The others' routes use `proto static`, so they differ from ours in protocol and an exact
    // undo must leave them in place.
    const Case cases[] = {
        { "nothing else changed", {}, {} },
        { "someone replaced our server route", "route replace 10.201.0.7/32 via 10.201.0.1 proto static",
            "10.201.0.7 via 10.201.0.1 dev uplink proto static" },
        { "someone replaced our IPv6 block", "-6 route replace unreachable 8000::/1 proto static",
            "unreachable 8000::/1 dev lo proto static" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = networkState();
        NetworkChangeRecord record({ .path = dir.filePath("state/network-changes.json") });
        record.open();
        // Recorded first, then made with `ip`, which is the order a tunnel follows.
        for (const auto &change : tunnelChanges()) {
            runTask(record.add("tunnel/1", change));
            ipOrFail(change.ipArguments().join(' '));
        }
        // Without this check, a change that never took effect would make the comparison afterwards
        // prove nothing.
        ASSERT_NE(networkState(), before);
        if (!c.othersCommand.isEmpty())
            ipOrFail(c.othersCommand);

        // The revert is followed by a second undo of each change, which must find nothing of its
        // own to remove.
        runTask(record.revert("tunnel/1"));
        for (const auto &change : tunnelChanges())
            record.undo(change); // once more: nothing of anyone's goes
        const QByteArray after = networkState();
        if (c.othersCommand.isEmpty()) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(after.contains(c.othersRoute)) << after.toStdString();
            ipOrFail(QString(c.othersCommand).replace(QStringLiteral(" replace "), QStringLiteral(" del ")));
            EXPECT_EQ(networkState(), before);
        }
    }
}

TEST_F(NetworkChangeRecordNetnsTest, AChangeInPlaceBeforeTheStartStaysWithItsHolder)
{
    // Each change is first made by one holder (or was the machine's), then wanted by a second: the second
    // must neither record it nor take it away when it ends.
    const QString resolvConf = dir.filePath("resolv.conf");
    const QByteArray tunnelDNS = "nameserver 10.9.0.53\n";
    struct Case {
        const char *name;
        NetworkChange change;
    };
    const Case cases[] = {
        { "IPv6 block", NetworkChange::unreachableRoute("::/1", 75) },
        { "route", NetworkChange::routeTo("0.0.0.0/1", {}, "kxtun0", 75) },
        { "route via a gateway", NetworkChange::routeTo("10.201.0.7/32", "10.201.0.1", {}, 75) },
        { "address", NetworkChange::addressOn("kxtun0", "10.8.0.2/24") },
        { "resolv.conf", NetworkChange::resolvConfRewrite(resolvConf, "nameserver 192.0.2.53\n", tunnelDNS) },
    };
    // A resolv.conf change is made by writing its text directly; every other kind is made through
    // `ip`.
    const auto make = [&](const NetworkChange &change) {
        if (change.kind == NetworkChange::Kind::resolvConf) {
            QFile file(change.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(change.written);
            return;
        }
        ipOrFail(change.ipArguments().join(' '));
    };
    // Adds the resolv.conf contents so that the file counts in every comparison.
    const auto state = [&] {
        QFile file(resolvConf);
        return networkState() + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Resets the file to the text the rewrite expects to find, so each case starts from
            // the same state.
            QFile file(resolvConf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("nameserver 192.0.2.53\n");
        }
        const QByteArray before = state();
        NetworkChangeRecord record({ .path = dir.filePath("state/network-changes.json") });
        record.open();
        // The first holder records the change before it is made, which is the only way it becomes
        // that holder's.
        EXPECT_TRUE(runTask(record.add("personal/1000", c.change)));
        make(c.change);
        const QByteArray made = state();

        // The change is already in place, so the second add must return false and leave this
        // holder with nothing recorded.
        EXPECT_FALSE(runTask(record.add("tunnel/2/77", c.change))) << "recorded a change that was there already";
        EXPECT_TRUE(record.changesOf("tunnel/2/77").isEmpty());
        runTask(record.revert("tunnel/2/77"));
        EXPECT_EQ(state(), made) << "the second holder's end took the first one's change";

        runTask(record.revert("personal/1000"));
        EXPECT_EQ(state(), before);
    }

    // Made between the record and `ip` (as another holder could): "File exists" leaves it unrecorded.
    NetworkChangeRecord record({ .path = dir.filePath("state/network-changes.json") });
    record.open();
    // The block is recorded and then made; discard drops the entry without undoing it, so the
    // later revert has nothing to take away and the route stays until the namespace goes.
    const auto block = NetworkChange::unreachableRoute("8000::/1", 75);
    ASSERT_TRUE(runTask(record.add("personal/1000", block)));
    ipOrFail(block.ipArguments().join(' '));
    record.discard("personal/1000", block);
    EXPECT_TRUE(record.holders().isEmpty());
    runTask(record.revert("personal/1000"));
    EXPECT_TRUE(state().contains("unreachable 8000::/1")) << "a discarded change was undone";
}

} // namespace
