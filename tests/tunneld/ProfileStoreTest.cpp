/*
 * Tests ProfileStore. A store opened on a directory tightens its mode to 0700. It keeps saved
 * profiles and their owners in save order across a reopen: a re-saved profile keeps its place and
 * a removed one stays gone. On reopen it skips junk files and gives later saves higher sequence
 * numbers. Bad identifiers are rejected, and saving one throws PlatformError without writing
 * anything.
 */
#include "platform/tunneld/ProfileStore.h"

#include "platform/hostlink/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kx;
using namespace kx::tunneld;

namespace {

// Uid and gid both take owner, so the reopen can check ownerUid.
StoredProfile profile(const QString &name, uid_t owner)
{
    StoredProfile stored;
    stored.profile.localizedDescription = name;
    stored.profile.protocolConfiguration = hostlink::TunnelProviderProtocol {};
    stored.ownerUid = owner;
    stored.ownerGid = owner;
    return stored;
}

// An ASSERT failure inside this void helper returns only from the helper, not from the calling
// test.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ProfileStoreTest, ReopenKeepsOrderOwnersAndSkipsWhatIsNotAProfile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/profiles");
    // Loosening the mode to 0755 first makes the 0700 check prove that open() changed it.
    QDir().mkpath(path);
    ::chmod(path.toLocal8Bit().constData(), 0755);
    ProfileStore store(path);
    store.open();
    struct stat info { };
    ::stat(path.toLocal8Bit().constData(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the directory is tightened to root only";

    const auto first = store.save(profile(QStringLiteral("A"), 1000));
    const auto second = store.save(profile(QStringLiteral("B"), 1001));
    auto changed = first;
    changed.profile.localizedDescription = QStringLiteral("A2");
    store.save(changed); // keeps its place
    const auto third = store.save(profile(QStringLiteral("C"), 1000));
    store.remove(third.profile.identifier);

    struct Junk {
        QString name;
        QByteArray bytes;
    };
    // Each entry is a file the reopen must skip: unparseable JSON, an object with an empty
    // profile, a name that is no identifier, and a leftover temporary named after a real profile.
    const Junk junk[] = {
        { QStringLiteral("00000000-0000-0000-0000-00000000000a.json"), "{not json" },
        { QStringLiteral("00000000-0000-0000-0000-00000000000b.json"), "{\"profile\":{}}" },
        { QStringLiteral("not-an-identifier.json"), "{}" },
        { first.profile.identifier + QStringLiteral(".json.tmp"), "left over" },
    };
    for (const auto &j : junk)
        write(path + QLatin1Char('/') + j.name, j.bytes);

    ProfileStore reopened(path);
    reopened.open();
    const auto all = reopened.all();
    // Only first (renamed A2) and second remain, in that order; third was removed and no junk file
    // shows up.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].profile.identifier, first.profile.identifier);
    EXPECT_EQ(all[0].profile.localizedDescription, QStringLiteral("A2"));
    EXPECT_EQ(all[0].ownerUid, 1000u);
    EXPECT_EQ(all[1].profile.identifier, second.profile.identifier);
    EXPECT_EQ(all[1].ownerUid, 1001u);
    EXPECT_FALSE(reopened.find(third.profile.identifier));

    // New profiles go after the ones read back.
    const auto fourth = reopened.save(profile(QStringLiteral("D"), 1000));
    // The reopened store's sequence must continue past the profiles read back.
    EXPECT_GT(fourth.sequence, all[1].sequence);
}

TEST(ProfileStoreTest, IdentifiersNeverNameAnotherFile)
{
    // The uppercase UUID fails while the same UUID in lowercase passes, so case matters; empty and
    // path-like names fail too.
    const char *bad[] = { "../etc/passwd", "", "0B3A3F7E-1C2D-4E5F-8A9B-0C1D2E3F4A5B", "x/../y", "a.json" };
    for (const char *identifier : bad)
        EXPECT_FALSE(ProfileStore::isValidIdentifier(QString::fromLatin1(identifier))) << identifier;
    EXPECT_TRUE(ProfileStore::isValidIdentifier(QStringLiteral("0b3a3f7e-1c2d-4e5f-8a9b-0c1d2e3f4a5b")));

    QTemporaryDir dir;
    ProfileStore store(dir.path());
    store.open();
    auto stored = profile(QStringLiteral("A"), 1000);
    stored.profile.identifier = QStringLiteral("../escape");
    EXPECT_THROW(store.save(stored), PlatformError);
    // The refused save leaves no file at all in the directory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
