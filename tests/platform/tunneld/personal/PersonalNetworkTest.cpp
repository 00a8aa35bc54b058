// What the personal VPN reads of its tunnel (charon's list-sa, the resolve plugin's file) and what it then
// records of the machine's network. The machine's `ip` and `resolvectl` never run here: the real commands run in the
// end-to-end tests.

#include "platform/tunneld/personal/PersonalNetwork.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/tunneld/NetworkChangeRecord.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::tunneld;
using kx::hostlink::NetworkChange;
using kx::vici::ViciMessage;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

ViciMessage listSA(const QByteArray &name, const QList<QByteArray> &vips, const QList<QList<QByteArray>> &children)
{
    ViciMessage event;
    auto &ike = event.addSection(name);
    ike.set("state", "ESTABLISHED").set("remote-host", "192.0.2.1").setList("local-vips", vips);
    auto &sas = ike.addSection("child-sas");
    for (int i = 0; i < children.size(); ++i)
        sas.addSection(name + '-' + QByteArray::number(i)).setList("remote-ts", children[i]);
    return event;
}

// fromListSA reads only the SA whose section bears our name, wherever it comes among the events.
TEST(PersonalNetworkTest, TheTunnelIsReadFromItsOwnListSAOnly)
{
    const QByteArray ours = "keldrix-personal-1000";
    struct Case {
        const char *name;
        std::vector<ViciMessage> events;
        bool found;
        QStringList vips;
        bool carriesIPv6;
    };
    const Case cases[] = {
        { "IPv4 only", { listSA(ours, { "10.9.0.1" }, { { "0.0.0.0/0" } }) }, true, { "10.9.0.1" }, false },
        { "one child carries IPv6", { listSA(ours, { "10.9.0.1", "fd00::1" }, { { "0.0.0.0/0" }, { "::/0" } }) }, true,
            { "10.9.0.1", "fd00::1" }, true },
        { "another user's tunnel and an administrator's",
            { listSA("keldrix-personal-7", { "10.9.0.2" }, {}), listSA("admin-site", { "10.9.0.3" }, { { "::/0" } }) },
            false, {}, false },
        { "after them, ours", { listSA("admin-site", {}, { { "::/0" } }), listSA(ours, { "10.9.0.4" }, {}) }, true,
            { "10.9.0.4" }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto tunnel = PersonalTunnel::fromListSA(ours, c.events);
        // On a not-found case the tunnel's fields are not checked.
        ASSERT_EQ(tunnel.has_value(), c.found);
        if (!tunnel)
            continue;
        EXPECT_EQ(tunnel->virtualAddresses, c.vips);
        // The server comes from the SA's remote-host.
        EXPECT_EQ(tunnel->server, QStringLiteral("192.0.2.1"));
        EXPECT_EQ(tunnel->carriesIPv6, c.carriesIPv6);
    }
}

class CharonDNSFileTest : public testing::Test {
protected:
    // Writes text to the fixture's one file, replacing what was there, and sets its permissions;
    // the default is owner read and write only.
    QString write(const QByteArray &text, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.setPermissions(permissions);
        return path;
    }

    QTemporaryDir dir;
    // Initialised after dir because dir is declared first, so filePath already has the temporary
    // directory.
    QString path = dir.filePath("charon-dns.conf");
};

TEST_F(CharonDNSFileTest, ListsTheServersCharonWrote)
{
    struct Case {
        const char *name;
        QByteArray text;
        QStringList servers;
    };
    const Case cases[] = {
        { "as the resolve plugin writes them",
            "nameserver 10.9.0.53   # by strongSwan\nnameserver 2001:db8::53   # by strongSwan\n",
            { "10.9.0.53", "2001:db8::53" } },
        { "the same server for two tunnels, once", "nameserver 10.9.0.53\nnameserver 10.9.0.53\n", { "10.9.0.53" } },
        { "lines that name no server are passed over",
            "# nameserver 10.0.0.1\nsearch example.test\nnameserver\nnameserver not-an-address\n"
            "nameserver 10.9.0.53 extra\nnameserver fe80::1%eth0\n\tnameserver  10.9.0.54\t\n",
            { "10.9.0.54" } },
        { "empty", "", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(charonDNSServers(write(c.text)), c.servers);
    }
    // A missing file gives an empty list, not an error.
    EXPECT_EQ(charonDNSServers(dir.filePath("absent")), QStringList {}) << "no file: no servers";
}

TEST_F(CharonDNSFileTest, AFileOthersCouldHaveWrittenIsRefused)
{
    // The file is writable by others, so reading it throws.
    write("nameserver 203.0.113.66\n", QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    EXPECT_THROW(charonDNSServers(path), PlatformError);
    // Rewritten with owner-only permissions, so the link below is refused for being a link, not
    // for its target.
    write("nameserver 203.0.113.66\n");
    const QString link = dir.filePath("link.conf");
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_THROW(charonDNSServers(link), PlatformError);
}

TEST(PersonalNetworkTest, IPv6IsBlockedOnlyWhenTheTunnelDoesNotCarryIt)
{
    QTemporaryDir dir;
    auto record = std::make_shared<NetworkChangeRecord>(
        NetworkChangeRecord::Options { dir.filePath("state/network-changes.json"), "true", "true" });
    record->open();
    PersonalNetwork::Options options;
    // apply's ip commands run `true` and touch no route.
    options.ipProgram = QStringLiteral("true");
    struct Case {
        const char *name;
        PersonalTunnel tunnel;
        QList<NetworkChange> recorded;
    };
    // Two /1 routes that together cover the whole IPv6 address space.
    const QList<NetworkChange> block { NetworkChange::unreachableRoute("::/1", 75),
        NetworkChange::unreachableRoute("8000::/1", 75) };
    const Case cases[] = {
        { "IPv4 only", { { "10.9.0.1" }, "192.0.2.1", false }, block },
        { "IPv6 in the tunnel", { { "10.9.0.1" }, "192.0.2.1", true }, {} },
        // Blocked, IPv6 would no longer reach the server that carries the tunnel.
        { "the server is reached over IPv6", { { "10.9.0.1" }, "2001:db8::1", false }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh PersonalNetwork for each case, sharing the record and its key "personal/1000".
        // apply gets no DNS servers, so only routes are recorded.
        PersonalNetwork network(options, record, QStringLiteral("personal/1000"));
        runTask(network.apply(c.tunnel, {}));
        EXPECT_EQ(record->changesOf("personal/1000"), c.recorded);
        // The next case's comparison needs an empty record, so the revert is waited for before
        // moving on.
        network.revert();
        // Undone in the record's turn.
        EXPECT_TRUE(spinUntil([&] { return record->changesOf("personal/1000").isEmpty(); }));
    }

    // Without a record nothing is changed that a crash could leave behind.
    PersonalNetwork unrecorded(options, nullptr, QStringLiteral("personal/1000"));
    const PersonalTunnel tunnel { { "10.9.0.1" }, "192.0.2.1", false };
    // This tunnel needs the IPv6 block, so apply throws PlatformError rather than change anything
    // unrecorded.
    EXPECT_THROW(runTask(unrecorded.apply(tunnel, {})), PlatformError);
}

TEST(PersonalNetworkTest, ResolvedGetsTheServersInTheRecordsTurnAndTheRecordRevertsTheLink)
{
    QTemporaryDir dir;
    // A resolvectl that logs its calls and refuses the one whose first word the file "refuse" names.
    const QString resolvectl = dir.filePath("resolvectl");
    {
        QFile script(resolvectl);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The fake resolvectl appends its arguments to calls.log. It exits 1 with "refused here"
        // on stderr when its first argument equals the text of the refuse file.
        script.write(
            QStringLiteral("#!/bin/sh\n"
                           "echo \"$*\" >> '%1'\n"
                           "if [ \"$1\" = \"$(cat '%2' 2>/dev/null)\" ]; then echo 'refused here' >&2; exit 1; fi\n")
                .arg(dir.filePath("calls.log"), dir.filePath("refuse"))
                .toUtf8());
        // Owner execute permission lets the script be run directly as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Returns the logged calls one per line, or an empty list while there is no log.
    const auto calls = [&] {
        QFile log(dir.filePath("calls.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)
                                             : QStringList {};
    };
    // resolved runs: its socket is there.
    QFile(dir.filePath("resolved.socket")).open(QIODevice::WriteOnly);
    // The record is given the fake resolvectl too, so its revert shows up in the log as "revert
    // lo".
    auto record = std::make_shared<NetworkChangeRecord>(
        NetworkChangeRecord::Options { dir.filePath("state/network-changes.json"), "true", resolvectl });
    record->open();
    PersonalNetwork::Options options;
    options.ipProgram = QStringLiteral("true");
    // Every DNS path the network uses points into the temporary directory.
    options.dns.resolvedSocketPath = dir.filePath("resolved.socket");
    options.dns.resolvectlProgram = resolvectl;
    options.dns.resolvConfPath = dir.filePath("resolv.conf");
    // The tunnel's address is on lo: the servers go on lo's link. IPv6 in the tunnel: no block.
    const PersonalTunnel tunnel { { "127.0.0.1" }, "192.0.2.1", true };

    struct Case {
        const char *name;
        QByteArray refused;
        QStringList runs;
    };
    // Calls run in order: dns, then domain "~.", then default-route. When domain is refused, apply
    // stops there and default-route never runs.
    const Case cases[] = {
        { "every run succeeds", "", { "dns lo 10.9.0.53", "domain lo ~.", "default-route lo yes" } },
        { "the routing domain is refused", "domain", { "dns lo 10.9.0.53", "domain lo ~." } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty log.
        QFile::remove(dir.filePath("calls.log"));
        {
            QFile refuse(dir.filePath("refuse"));
            ASSERT_TRUE(refuse.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Truncate replaces the previous case's refused word.
            refuse.write(c.refused);
        }
        {
            PersonalNetwork network(options, record, QStringLiteral("personal/1000"));
            if (c.refused.isEmpty()) {
                runTask(network.apply(tunnel, { QStringLiteral("10.9.0.53") }));
                // A successful apply records one change: the DNS of resolved's link lo.
                EXPECT_EQ(record->changesOf("personal/1000"), QList { NetworkChange::resolvedLinkDNS("lo") });
            } else {
                try {
                    runTask(network.apply(tunnel, { QStringLiteral("10.9.0.53") }));
                    ADD_FAILURE() << "applied";
                } catch (const PlatformError &error) {
                    // The error carries the script's stderr.
                    EXPECT_TRUE(error.message().contains(QLatin1String("refused here"))) << error.what();
                }
            }
            // A failed apply's revert is already on its way in the record's turn and may have run by now:
            // what the apply itself ran is the rest.
            QStringList applied = calls();
            // Drops the revert that may already have run, so only apply's own calls are compared.
            applied.removeAll(QStringLiteral("revert lo"));
            EXPECT_EQ(applied, c.runs);
        }
        // Taken off in the record's turn, once.
        EXPECT_TRUE(spinUntil([&] { return record->changesOf("personal/1000").isEmpty(); }));
        // No revert() is called here, yet once network has left its scope the record empties. The
        // log then holds apply's calls followed by exactly one revert.
        EXPECT_EQ(calls(), c.runs + QStringList { "revert lo" });
    }
}

} // namespace
