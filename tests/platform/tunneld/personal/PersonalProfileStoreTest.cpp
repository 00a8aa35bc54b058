/*
 * Tests PersonalProfileStore, which keeps one JSON file per user id in a directory and is opened
 * before use. A saved profile, including non-text bytes in its password reference, loads back
 * equal. An unknown user loads as nothing, and removing twice does not throw. The directory is
 * kept at 0700 and each file at 0600. A damaged or oversized file fails with VPNError
 * configurationReadWriteFailed. A file changed on disk is read again rather than served from an
 * earlier load.
 */
#include "platform/tunneld/personal/PersonalProfileStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kx;
using namespace kx::tunneld;

TEST(PersonalProfileStoreTest, KeepsOneClosedFilePerUser)
{
    QTemporaryDir dir;
    PersonalProfileStore store(dir.filePath("personal"));
    store.open();

    personal::PersonalProfile profile;
    profile.localizedDescription = QString("S1");
    profile.enabled = true;
    profile.onDemandEnabled = true;
    profile.onDemandRules = { hostlink::OnDemandRule {} };
    personal::IKEv2ProtocolRecord protocol;
    protocol.serverAddress = "192.0.2.1";
    protocol.remoteIdentifier = "192.0.2.1";
    protocol.username = QString("alice");
    // Ten explicit bytes, some of them not valid UTF-8, that must survive the JSON round trip
    // unchanged.
    protocol.passwordReference = QByteArray("\x01/org/ref\xff", 10);
    protocol.certificateAuthority = QByteArray("PEM");
    profile.protocolConfiguration = protocol;

    store.save(1000, profile);
    EXPECT_EQ(store.load(1000), profile);
    // A user with no file loads as no profile, not as an error.
    EXPECT_FALSE(store.load(1001).has_value());

    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("personal")).constData(), &info), 0);
    // Masking with 0777 keeps the permission bits only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("personal/1000.json")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    store.remove(1000);
    EXPECT_FALSE(store.load(1000).has_value());
    // Removing a profile that is already gone does not throw.
    EXPECT_NO_THROW(store.remove(1000));
}

TEST(PersonalProfileStoreTest, DamagedFileIsAReadWriteFailure)
{
    QTemporaryDir dir;
    PersonalProfileStore store(dir.path());
    store.open();
    // A file past the bound is never parsed, however sound its JSON.
    const QByteArray oversized = QByteArray(R"({"enabled": true})") + QByteArray(64 * 1024, ' ');
    for (const QByteArray &content :
        { QByteArray("{not json"), QByteArray("[1,2]"), QByteArray(R"({"enabled": "yes"})"), oversized }) {
        SCOPED_TRACE(content.toStdString());
        QFile file(dir.filePath("7.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        try {
            store.load(7);
            ADD_FAILURE() << "read";
        } catch (const PlatformError &error) {
            EXPECT_TRUE(error.is(VPNError::domain, VPNError::configurationReadWriteFailed));
        }
    }
}

TEST(PersonalProfileStoreTest, AFileChangedOnDiskIsReadAgain)
{
    QTemporaryDir dir;
    PersonalProfileStore store(dir.path());
    store.open();
    personal::PersonalProfile first;
    first.localizedDescription = QString("S1");
    store.save(7, first);
    // The first load succeeds, so the later loads show that changes on disk are picked up.
    ASSERT_EQ(store.load(7), first);

    const auto write = [&](const QByteArray &content) {
        QFile file(dir.filePath("7.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    write("{not json");
    EXPECT_THROW(store.load(7), PlatformError);
    write(R"({"localizedDescription": "S2", "enabled": true})");
    const auto second = store.load(7);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->localizedDescription, QString("S2"));
    QFile::remove(dir.filePath("7.json"));
    // Once the file is deleted, the profile is gone even though it loaded before.
    EXPECT_FALSE(store.load(7));
}
