#include "platform/tunneld/NetworkChangeRecord.h"

#include "platform/hostlink/PlatformError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kx;
using namespace kx::tunneld;
using kx::hostlink::NetworkChange;

namespace {

const QByteArray kOriginal = "nameserver 192.0.2.53\n";
const QByteArray kWritten = "nameserver 10.8.0.1\n";

class NetworkChangeRecordTest : public ::testing::Test {
protected:
    QString recordPath() const { return dir.filePath("state/network-changes.json"); }
    QString resolvConf() const { return dir.filePath("resolv.conf"); }

    NetworkChangeRecord openRecord() const
    {
        NetworkChangeRecord record({ .path = recordPath() });
        record.open();
        return record;
    }

    void write(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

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
        write(resolvConf(), kOriginal);
        record.add(holder, NetworkChange::resolvConfRewrite(resolvConf(), kOriginal, kWritten));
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
    const Case cases[] = {
        { "still ours", std::nullopt, false, kOriginal },
        { "rewritten by someone else", QByteArray("nameserver 9.9.9.9\n"), false, QByteArray("nameserver 9.9.9.9\n") },
        { "restored by the tunnel itself", kOriginal, false, kOriginal },
        { "removed", std::nullopt, true, std::nullopt },
    };
    auto record = openRecord();
    for (const auto &c : cases) {
        rewrite(record, "tunnel/1");
        if (c.meanwhile)
            write(resolvConf(), *c.meanwhile);
        if (c.removed)
            QFile::remove(resolvConf());
        record.revert("tunnel/1");
        EXPECT_EQ(read(resolvConf()), c.expected) << c.name;
        // Once more changes nothing: undoing is idempotent.
        record.revert("tunnel/1");
        EXPECT_EQ(read(resolvConf()), c.expected) << c.name;
        EXPECT_TRUE(record.holders().isEmpty()) << c.name;
    }
}

TEST_F(NetworkChangeRecordTest, OnlyTheEndedHolderIsUndoneAndTheRecordIsOnDiskBeforeTheChange)
{
    auto record = openRecord();
    rewrite(record, "tunnel/1");
    const QString other = dir.filePath("other.conf");
    write(other, kOriginal);
    record.add("personal", NetworkChange::resolvConfRewrite(other, kOriginal, kWritten));
    EXPECT_TRUE(read(recordPath())->contains(other.toUtf8())) << "written before the change is made";
    write(other, kWritten);

    record.revert("tunnel/1");
    EXPECT_EQ(read(resolvConf()), kOriginal);
    EXPECT_EQ(read(other), kWritten) << "another holder's change stays";
    EXPECT_EQ(record.holders(), QStringList { "personal" });
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(recordPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(NetworkChangeRecordTest, WhatAPreviousRunLeftIsUndoneAtOpen)
{
    {
        auto crashed = openRecord();
        rewrite(crashed, "tunnel/1");
        // The host dies here: nothing is reverted.
    }
    EXPECT_EQ(read(resolvConf()), kWritten);
    auto record = openRecord();
    EXPECT_EQ(read(resolvConf()), kOriginal);
    EXPECT_TRUE(record.holders().isEmpty());
    EXPECT_FALSE(read(recordPath())->contains("resolv.conf"));
}

TEST_F(NetworkChangeRecordTest, ARecordOthersCouldHaveWrittenIsNotActedOn)
{
    {
        auto crashed = openRecord();
        rewrite(crashed, "tunnel/1");
    }
    ::chmod(QFile::encodeName(recordPath()).constData(), 0666);
    openRecord();
    EXPECT_EQ(read(resolvConf()), kWritten) << "a planted record must not steer what the host writes";

    ::chmod(QFile::encodeName(dir.filePath("state")).constData(), 0777);
    NetworkChangeRecord record({ .path = recordPath() });
    EXPECT_THROW(record.open(), PlatformError);
}

} // namespace
