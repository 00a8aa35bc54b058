/*
 * Tests NetworkChangeRecord without root: resolv.conf rewrites go to files in a QTemporaryDir, and
 * route changes go to an IpStandIn that logs each `ip` call and hands it to `true`. Each test
 * opens a record at state/network-changes.json, records a change with add before making it, and
 * checks what revert, close, destruction or the next open leave in the files and in the record.
 * The cases cover restoring only files that still hold what was written, per-holder undo, runs
 * queued behind a held `ip` call, the stop, recovery after a crash, and refusing a record others
 * could write.
 */
#include "platform/tunneld/NetworkChangeRecord.h"

#include "platform/hostlink/PlatformError.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/IpStandIn.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace kx;
using namespace kx::tunneld;
using kx::hostlink::NetworkChange;
using kxtest::runTask;

namespace {

// The file's text before a tunnel starts, and the text the tunnel writes; a revert restores
// kOriginal only while the file still holds kWritten.
const QByteArray kOriginal = "nameserver 192.0.2.53\n";
const QByteArray kWritten = "nameserver 10.8.0.1\n";

class NetworkChangeRecordTest : public ::testing::Test {
protected:
    QString recordPath() const { return dir.filePath("state/network-changes.json"); }
    QString resolvConf() const { return dir.filePath("resolv.conf"); }

    // Opens with the path as the only option; the unique_ptr lets a test end the record when it
    // chooses.
    std::unique_ptr<NetworkChangeRecord> openRecord() const
    {
        auto record = std::make_unique<NetworkChangeRecord>(NetworkChangeRecord::Options { .path = recordPath() });
        record->open();
        return record;
    }

    // A failed open ends only this helper; the test goes on with the failure recorded.
    void write(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Returns nullopt for a missing file, so a removed file can be told apart from an empty one.
    std::optional<QByteArray> read(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    /// What a tunnel does: record the rewrite, then make it.
    void rewrite(NetworkChangeRecord &record, const QString &holder)
    {
        // Resets the file on every call, so each case starts from kOriginal.
        write(resolvConf(), kOriginal);
        runTask(record.add(holder, NetworkChange::resolvConfRewrite(resolvConf(), kOriginal, kWritten)));
        write(resolvConf(), kWritten);
    }

    QTemporaryDir dir;
};

TEST_F(NetworkChangeRecordTest, ResolvConfIsRestoredOnlyWhileItHoldsWhatTheTunnelWrote)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> meanwhile; // what someone else left in the file; nothing: removed it
        bool removed;
        std::optional<QByteArray> expected;
    };
    // Expected outcomes: kWritten is undone to kOriginal; someone else's text stays; kOriginal
    // already in place stays; a removed file stays removed.
    const Case cases[] = {
        { "still ours", std::nullopt, false, kOriginal },
        { "rewritten by someone else", QByteArray("nameserver 9.9.9.9\n"), false, QByteArray("nameserver 9.9.9.9\n") },
        { "restored by the tunnel itself", kOriginal, false, kOriginal },
        { "removed", std::nullopt, true, std::nullopt },
    };
    // One record serves every case, so each revert must leave no holders behind for the next
    // rewrite.
    auto record = openRecord();
    for (const auto &c : cases) {
        rewrite(*record, "tunnel/1");
        if (c.meanwhile)
            write(resolvConf(), *c.meanwhile);
        if (c.removed)
            QFile::remove(resolvConf());
        runTask(record->revert("tunnel/1"));
        EXPECT_EQ(read(resolvConf()), c.expected) << c.name;
        // Once more changes nothing: undoing is idempotent.
        runTask(record->revert("tunnel/1"));
        EXPECT_EQ(read(resolvConf()), c.expected) << c.name;
        EXPECT_TRUE(record->holders().isEmpty()) << c.name;
    }
}

TEST_F(NetworkChangeRecordTest, OnlyTheEndedHolderIsUndoneAndTheRecordIsOnDiskBeforeTheChange)
{
    auto record = openRecord();
    rewrite(*record, "tunnel/1");
    const QString other = dir.filePath("other.conf");
    write(other, kOriginal);
    runTask(record->add("personal", NetworkChange::resolvConfRewrite(other, kOriginal, kWritten)));
    // Checked right after add and before the file is written, which shows the entry reaches disk
    // first.
    EXPECT_TRUE(read(recordPath())->contains(other.toUtf8())) << "written before the change is made";
    write(other, kWritten);

    runTask(record->revert("tunnel/1"));
    EXPECT_EQ(read(resolvConf()), kOriginal);
    EXPECT_EQ(read(other), kWritten) << "another holder's change stays";
    EXPECT_EQ(record->holders(), QStringList { "personal" });
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(recordPath()).constData(), &info), 0);
    // The record file must be readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

NetworkChange routeTo(const char *destination)
{
    return NetworkChange::routeTo(QString::fromLatin1(destination), {}, QStringLiteral("kxtun0"), 75);
}

TEST_F(NetworkChangeRecordTest, RunsTakeTurnsInTheOrderAskedWhileTheEventLoopGoesOn)
{
    kxtest::IpStandIn ip(QStringLiteral("route show exact 10.77.0.0/24"), QStringLiteral("true"));
    NetworkChangeRecord record({ recordPath(), ip.program(), QStringLiteral("true") });
    record.open();
    // Queued in order: two adds, a run that makes the first route, the revert, a late run and
    // another holder's add.
    auto held = record.add("tunnel/1", routeTo("10.77.0.0/24"));
    auto second = record.add("tunnel/1", routeTo("10.78.0.0/24"));
    // The holder makes its change itself, in its turn; one whose revert came first is not made any more.
    const auto run = [&](const NetworkChange &change) {
        return record.run("tunnel/1", change, ip.program(), change.ipArguments());
    };
    auto made = run(routeTo("10.77.0.0/24"));
    auto revert = record.revert("tunnel/1");
    auto late = run(routeTo("10.78.0.0/24"));
    auto other = record.add("tunnel/2", routeTo("10.79.0.0/24"));
    // This wait turns the event loop while `ip` holds the first run.
    ASSERT_TRUE(kxtest::spinUntil([&] { return ip.holding(); }));
    EXPECT_EQ(ip.calls().size(), 1) << "a run started before the one ahead of it ended";
    EXPECT_TRUE(record.holders().isEmpty()) << "recorded before its check ended";

    ASSERT_TRUE(ip.release());
    EXPECT_TRUE(runTask(std::move(held)));
    EXPECT_TRUE(runTask(std::move(second)));
    const auto result = runTask(std::move(made));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->succeeded) << result->error.toStdString();
    runTask(std::move(revert));
    EXPECT_FALSE(runTask(std::move(late)).has_value()) << "made after it was undone and forgotten";
    EXPECT_TRUE(runTask(std::move(other)));
    // The two checks, then the single add, then the revert deleting 10.78 before 10.77 (newest
    // first); the late run makes no call, and the last check belongs to tunnel/2.
    const QStringList expected {
        "route show exact 10.77.0.0/24 proto 75 dev kxtun0",
        "route show exact 10.78.0.0/24 proto 75 dev kxtun0",
        "route add 10.77.0.0/24 dev kxtun0 proto 75",
        "route del 10.78.0.0/24 dev kxtun0 proto 75",
        "route del 10.77.0.0/24 dev kxtun0 proto 75",
        "route show exact 10.79.0.0/24 proto 75 dev kxtun0",
    };
    EXPECT_EQ(ip.calls(), expected);
    EXPECT_EQ(record.holders(), QStringList { "tunnel/2" });
    EXPECT_FALSE(read(recordPath())->contains("10.77.0.0"));
}

TEST_F(NetworkChangeRecordTest, ARevertWhoseTurnNeverComesIsDoneAtTheRecordsEnd)
{
    // The host going down: the event loop has stopped while a run still held the queue.
    kxtest::IpStandIn ip(QStringLiteral("route show exact 10.77.0.0/24"), QStringLiteral("true"));
    auto record = std::make_unique<NetworkChangeRecord>(
        NetworkChangeRecord::Options { recordPath(), ip.program(), QStringLiteral("true") });
    record->open();
    rewrite(*record, "tunnel/1");
    auto held = record->add("tunnel/2", routeTo("10.77.0.0/24"));
    auto revert = record->revert("tunnel/1");
    ASSERT_TRUE(kxtest::spinUntil([&] { return ip.holding(); }));
    EXPECT_EQ(read(resolvConf()), kWritten) << "undone before its turn";

    // Ending the record carries out the queued revert at once, both on the file and in the record.
    record.reset();
    EXPECT_EQ(read(resolvConf()), kOriginal);
    EXPECT_FALSE(read(recordPath())->contains("resolv.conf"));
    // The runs still waiting end without touching the record that went.
    ASSERT_TRUE(ip.release());
    // Once released, the held add fails with PlatformError because its record is gone.
    EXPECT_THROW(runTask(std::move(held)), PlatformError);
    runTask(std::move(revert));
}

TEST_F(NetworkChangeRecordTest, TheStopUndoesWhatThisRunRecordedAndKeepsWhatAnEarlierRunLeftUndecided)
{
    const QString kept = dir.filePath("kept.conf");
    {
        auto crashed = openRecord();
        write(kept, kOriginal);
        runTask(crashed->add("personal/7", NetworkChange::resolvConfRewrite(kept, kOriginal, kWritten)));
        write(kept, kWritten);
    }
    NetworkChangeRecord record({ .path = recordPath() });
    // The predicate picks holders whose fate is left undecided: personal/7's rewrite from the
    // earlier run is neither undone at open nor at close.
    record.open([](const QString &holder) { return holder.startsWith(QStringLiteral("personal/")); });
    // Nobody asks for this one to be undone before the host stops.
    rewrite(record, "tunnel/1");

    // Undoes tunnel/1 and drops it from the record, keeps kept.conf's entry, and refuses any add
    // made afterwards.
    record.close();
    EXPECT_EQ(read(resolvConf()), kOriginal);
    EXPECT_EQ(read(kept), kWritten) << "undone before anyone knew whether its tunnel still runs";
    EXPECT_FALSE(read(recordPath())->contains(resolvConf().toUtf8()));
    EXPECT_TRUE(read(recordPath())->contains(kept.toUtf8())) << "left for the next start to decide on";
    EXPECT_THROW(runTask(record.add("tunnel/2", routeTo("10.79.0.0/24"))), PlatformError) << "recorded after the stop";
}

TEST_F(NetworkChangeRecordTest, WhatAPreviousRunLeftIsUndoneAtOpen)
{
    {
        // Ending this record without a revert leaves the rewrite in place, unlike a revert that is
        // still waiting in the queue.
        auto crashed = openRecord();
        rewrite(*crashed, "tunnel/1");
        // The host dies here: nothing is reverted.
    }
    EXPECT_EQ(read(resolvConf()), kWritten);
    auto record = openRecord();
    EXPECT_EQ(read(resolvConf()), kOriginal);
    EXPECT_TRUE(record->holders().isEmpty());
    EXPECT_FALSE(read(recordPath())->contains("resolv.conf"));
}

TEST_F(NetworkChangeRecordTest, ARecordOthersCouldHaveWrittenIsNotActedOn)
{
    {
        auto crashed = openRecord();
        rewrite(*crashed, "tunnel/1");
    }
    ::chmod(QFile::encodeName(recordPath()).constData(), 0666);
    openRecord();
    EXPECT_EQ(read(resolvConf()), kWritten) << "a planted record must not steer what the host writes";

    ::chmod(QFile::encodeName(dir.filePath("state")).constData(), 0777);
    NetworkChangeRecord record({ .path = recordPath() });
    EXPECT_THROW(record.open(), PlatformError);
}

} // namespace
