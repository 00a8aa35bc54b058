// The keychain repository in a real Secret Service, with the token file read and
// written by the extension's own token store.
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/keychain/TokenFileFolder.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainWorker.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/storage/CryptoError.h"
#include "tunnel/storage/KeychainStorage.h"
#include "tunnel/storage/SealedBox.h"
#include "vpn/crypto/CryptionManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kx;
using keychain::KeychainAttributes;
using keychain::KeychainItem;
using keychain::KeychainStatus;

namespace {

// Tests the keychain repository against the real keyring: the formats of its three items, in-place
// replacement on write, and how getToken chooses between the keychain token and the sealed token
// file. The fixture sets the application name and bundle identifier and points the token-file base
// directory at a temporary directory. It clears the token, key and device ID before each test, and
// TearDown restores the identifier and the default directory. Helpers read raw keychain items,
// build the extension's KeychainStorage for a given key, and read or write the token file
// directly. A parameterized suite runs getToken over a table of keychain, key and file
// combinations.
const QString bundleID = QStringLiteral("net.ZORVENTIAL.KELDRIXforMac");
const QString appName = QStringLiteral("KELDRIX");

class KeyChainRepositoryTest : public ::testing::Test {
protected:
    QTemporaryDir base;
    KeyChainRepositoryImpl repository;
    // Members are initialized in declaration order, so base exists before folder is built from it;
    // the folder is the temporary directory, then the bundle identifier, then the effective user
    // ID.
    QString folder = base.filePath(bundleID + QLatin1Char('/') + QString::number(::geteuid()));
    QString tokenPath = folder + QStringLiteral("/packet-tunnel.data");

    void SetUp() override
    {
        // The names must be set before the deletes below, so they target the items under this
        // test's identifiers.
        QCoreApplication::setApplicationName(appName);
        MainBundle::setIdentifier(bundleID);
        setTokenFileBaseDirectory(base.path());
        // The keyring is real and persists between runs, so leftovers from earlier tests are
        // removed here.
        repository.deleteToken();
        repository.deleteCryptionKey();
        keychain::Keychain::shared().remove(deviceIDItem());
    }
    void TearDown() override
    {
        // The identifier is restored here because one test clears it, and a failing assertion
        // could leave it empty for later tests.
        MainBundle::setIdentifier(bundleID);
        setTokenFileBaseDirectory(KeychainStorage::defaultBaseDirectory);
    }

    static KeychainAttributes tokenItem()
    {
        KeychainAttributes a;
        // The test reads the token back under these attributes, so they must match the service and
        // access group the repository writes to.
        a.service = appName + QStringLiteral(".token");
        a.accessGroup = QStringLiteral("group.") + bundleID;
        return a;
    }
    static KeychainAttributes deviceIDItem()
    {
        // This item has no attributes derived from the bundle identifier, which is why the device
        // ID still works once the identifier is cleared.
        KeychainAttributes a;
        a.service = appName + QStringLiteral(".deviceID");
        return a;
    }
    static std::optional<QByteArray> stored(const KeychainAttributes &item)
    {
        KeychainItem found;
        // Any status other than Success, not only a missing item, yields nullopt.
        if (keychain::Keychain::shared().find(item, &found) != KeychainStatus::Success)
            return std::nullopt;
        return found.value;
    }

    SymmetricKey storeNewKey()
    {
        // The key is returned so a test can hand the same key to extensionStore and open what the
        // repository sealed.
        const SymmetricKey key = CryptionManager::generateKey();
        repository.setCryptionKey(key);
        return key;
    }
    // The extension's side of the token file, with the key it receives.
    KeychainStorage extensionStore(const SymmetricKey &key) const
    {
        KeychainStorage storage;
        // It uses the fixture's names and the raw key bytes, and the base directory below makes it
        // use the same tokenPath the repository uses.
        storage.initialize(appName, bundleID, key.bytes(), false);
        storage.setBaseDirectory(base.path());
        return storage;
    }
    QByteArray fileBytes() const
    {
        QFile f(tokenPath);
        // A missing or unreadable file gives an empty array rather than failing the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &bytes) const
    {
        // The folder is made owner-only, as the repository's own folder is, before the raw bytes
        // are written.
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile f(tokenPath);
        // An ASSERT in a void helper returns only from this helper, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(KeyChainRepositoryTest, TheThreeItemsKeepTheirFormats)
{
    repository.setToken(QStringLiteral("R1"));
    // The token is stored as Base64 of its bytes, so "R1" is stored as "UjE=".
    EXPECT_EQ(stored(tokenItem()), QByteArray("R1").toBase64());
    const SymmetricKey key = storeNewKey();
    EXPECT_EQ(repository.getCryptionKey(), key.bytes());
    // A stored key is returned unchanged and is 32 bytes long.
    EXPECT_EQ(repository.getCryptionKey()->size(), 32);

    const QString id = repository.getDeviceID();
    // The device ID must be 36 characters, upper case, the same on repeated calls and stored as
    // UTF-8. Removing its item makes the next call create a different one.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(repository.getDeviceID(), id);
    EXPECT_EQ(stored(deviceIDItem()), id.toUtf8());
    keychain::Keychain::shared().remove(deviceIDItem());
    const QString renewed = repository.getDeviceID();
    EXPECT_NE(renewed, id);
    EXPECT_EQ(stored(deviceIDItem()), renewed.toUtf8());

    repository.deleteToken();
    repository.deleteCryptionKey();
    EXPECT_FALSE(repository.getToken());
    EXPECT_FALSE(repository.getCryptionKey());
}

TEST_F(KeyChainRepositoryTest, ARenewedTokenInTheFileWinsAndIsTakenOver)
{
    repository.setToken(QStringLiteral("old"));
    const SymmetricKey key = storeNewKey();
    extensionStore(key).saveRefreshToken(QStringLiteral("renewed"));

    EXPECT_EQ(repository.getToken(), QStringLiteral("renewed"));
    // Written back on the keychain's thread.
    keychain::KeychainWorker::shared().waitForDone();
    EXPECT_EQ(stored(tokenItem()), QByteArray("renewed").toBase64());
    // Taking over the renewed token leaves the file readable with the same token for the
    // extension.
    EXPECT_EQ(extensionStore(key).getRefreshToken(), QStringLiteral("renewed"));
}

// A write swaps the item's value in one step: the item stays the same one (its D-Bus path is kept), so a
// write that fails half-way can never leave the keyring without the item.
TEST_F(KeyChainRepositoryTest, AWriteReplacesTheItemInPlace)
{
    // Each case names a keychain item and a write that changes its value for a given n.
    struct Case {
        const char *name;
        KeychainAttributes item;
        std::function<void(int)> write;
    };
    KeychainAttributes keyItem;
    keyItem.service = bundleID + QStringLiteral(".cryption");
    const Case cases[] = {
        { .name = "refresh token",
            .item = tokenItem(),
            .write = [this](int n) { repository.setToken(QStringLiteral("token-%1").arg(n)); } },
        { .name = "token-file key", .item = keyItem, .write = [this](int) { storeNewKey(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.write(1);
        KeychainItem first;
        // The persistent reference of the first item is kept so the item can be looked up again
        // after the second write.
        ASSERT_EQ(keychain::Keychain::shared().find(c.item, &first), KeychainStatus::Success);
        c.write(2);
        KeychainItem second;
        ASSERT_EQ(
            keychain::Keychain::shared().findByReference(first.persistentReference, &second), KeychainStatus::Success);
        EXPECT_NE(second.value, first.value);
        EXPECT_EQ(stored(c.item), second.value);
    }
}

struct PrecedenceCase {
    const char *name;
    bool keychainToken;
    bool key;
    // This selects how the token file is prepared before getToken runs; expected nullopt means no
    // token at all.
    enum { none, valid, shortFile, otherKey, emptyToken } file;
    std::optional<QString> expected;
    // Named by its case, so a failure message shows which row it was.
    friend void PrintTo(const PrecedenceCase &c, std::ostream *os) { *os << c.name; }
};

class TokenPrecedenceTest : public KeyChainRepositoryTest, public ::testing::WithParamInterface<PrecedenceCase> { };

TEST_P(TokenPrecedenceTest, GetTokenPicksTheRightSide)
{
    const auto &c = GetParam();
    if (c.keychainToken)
        repository.setToken(QStringLiteral("keychain"));
    // A key is generated even when it is not stored, so the valid and emptyToken cases can seal
    // with it. In the NoKey case the file is sealed with a key the repository never gets.
    const SymmetricKey key = CryptionManager::generateKey();
    if (c.key)
        repository.setCryptionKey(key);
    switch (c.file) {
    case PrecedenceCase::valid:
        extensionStore(key).saveRefreshToken(QStringLiteral("file"));
        break;
    case PrecedenceCase::shortFile:
        // The file holds 27 raw bytes that the repository must reject, falling back to the
        // keychain token.
        writeFile(QByteArray(27, 'x'));
        break;
    case PrecedenceCase::otherKey:
        // The file is sealed with a fresh key, so the repository's stored key cannot open it.
        extensionStore(CryptionManager::generateKey()).saveRefreshToken(QStringLiteral("file"));
        break;
    case PrecedenceCase::emptyToken:
        // The file opens correctly but holds an empty token, which must not replace the keychain
        // token.
        writeFile(CryptionManager::seal(QByteArray(), key));
        break;
    case PrecedenceCase::none:
        break;
    }
    EXPECT_EQ(repository.getToken(), c.expected);
}

// Across the rows, the file's token wins only when a keychain token and a key both exist and the
// file opens to a non-empty token. Every other row keeps the keychain token, or gives none when
// the keychain has none, even if the file is valid.
INSTANTIATE_TEST_SUITE_P(Cases, TokenPrecedenceTest,
    ::testing::Values(
        PrecedenceCase { "NoKeyKeepsTheKeychainToken", true, false, PrecedenceCase::valid, QStringLiteral("keychain") },
        PrecedenceCase { "NoFile", true, true, PrecedenceCase::none, QStringLiteral("keychain") },
        PrecedenceCase { "NoKeychainTokenIgnoresTheFile", false, true, PrecedenceCase::valid, std::nullopt },
        PrecedenceCase { "ShortFile", true, true, PrecedenceCase::shortFile, QStringLiteral("keychain") },
        PrecedenceCase { "FileOfAnotherKey", true, true, PrecedenceCase::otherKey, QStringLiteral("keychain") },
        PrecedenceCase { "EmptyTokenInFile", true, true, PrecedenceCase::emptyToken, QStringLiteral("keychain") },
        PrecedenceCase { "ValidFile", true, true, PrecedenceCase::valid, QStringLiteral("file") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyChainRepositoryTest, WithoutAKeyTheFileSystemIsNotTouched)
{
    repository.setToken(QStringLiteral("keychain"));
    EXPECT_EQ(repository.getToken(), QStringLiteral("keychain"));
    // Without a key, getToken does not even create the folder.
    EXPECT_FALSE(QFileInfo::exists(folder));
    storeNewKey();
    EXPECT_EQ(repository.getToken(), QStringLiteral("keychain"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(KeyChainRepositoryTest, SetTokenRefreshesOnlyAnExistingFile)
{
    const SymmetricKey key = storeNewKey();
    repository.setToken(QStringLiteral("first"));
    // With a key but no file, setToken only updates the keychain and does not create the file.
    EXPECT_FALSE(QFileInfo::exists(tokenPath));

    repository.setTokenFile();
    const QByteArray before = fileBytes();
    repository.setToken(QStringLiteral("second"));
    const QByteArray after = fileBytes();
    // The first nonceSize bytes differ, so the existing file was resealed with a fresh nonce
    // rather than left alone.
    EXPECT_NE(after.left(SealedBox::nonceSize), before.left(SealedBox::nonceSize));
    EXPECT_EQ(extensionStore(key).getRefreshToken(), QStringLiteral("second"));
}

TEST_F(KeyChainRepositoryTest, SetTokenFileSealsForTheExtension)
{
    // A non-ASCII token must survive sealing by the repository and opening by the extension
    // unchanged.
    repository.setToken(QStringLiteral("토큰-ü-✓"));
    const SymmetricKey key = storeNewKey();
    repository.setTokenFile();
    EXPECT_EQ(extensionStore(key).getRefreshToken(), QStringLiteral("토큰-ü-✓"));
    EXPECT_EQ(repository.getToken(), QStringLiteral("토큰-ü-✓"));
    // Only the user may reach the file.
    EXPECT_EQ(QFileInfo(tokenPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(KeyChainRepositoryTest, SetTokenFileWithoutKeyLeavesNoFile)
{
    repository.setToken(QStringLiteral("t"));
    // The 40-byte file written first must be removed when setTokenFile runs without a key.
    writeFile(QByteArray(40, 'o'));
    repository.setTokenFile();
    EXPECT_FALSE(QFileInfo::exists(tokenPath));
}

TEST_F(KeyChainRepositoryTest, SetTokenFileFailsWithAKeyAESRefuses)
{
    repository.setToken(QStringLiteral("t"));
    repository.setCryptionKey(SymmetricKey(QByteArray(5, 'k')));
    writeFile(QByteArray(40, 'o'));
    // A 5-byte key is refused by the cipher; setTokenFile throws CryptoError and leaves no token
    // file behind.
    EXPECT_THROW(repository.setTokenFile(), CryptoError);
    EXPECT_FALSE(QFileInfo::exists(tokenPath));
}

TEST_F(KeyChainRepositoryTest, ALinkInPlaceOfTheFileIsNeverFollowed)
{
    const SymmetricKey key = storeNewKey();
    repository.setToken(QStringLiteral("t"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString victim = base.filePath(QStringLiteral("victim"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    // A symlink to a file outside the folder is placed where the token file goes.
    ASSERT_TRUE(QFile::link(victim, tokenPath));
    repository.setToken(QStringLiteral("t2"));
    EXPECT_EQ(repository.getToken(), QStringLiteral("t2"));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    // The target still holds "keep", so the repository's writes did not go through the link.
    EXPECT_EQ(v.readAll(), QByteArray("keep"));
}

TEST_F(KeyChainRepositoryTest, WithoutBundleIdentifierOnlyTheDeviceIDWorks)
{
    repository.setToken(QStringLiteral("kept"));
    storeNewKey();
    MainBundle::setIdentifier(QString());
    // With an empty bundle identifier, getToken and getCryptionKey return nothing.
    EXPECT_FALSE(repository.getToken());
    EXPECT_FALSE(repository.getCryptionKey());
    repository.setToken(QStringLiteral("other"));
    repository.deleteToken();
    // setToken, deleteToken and setTokenFile do nothing here: no folder is created, and "kept" is
    // still there once the identifier is restored.
    repository.setTokenFile();
    EXPECT_EQ(repository.getDeviceID().size(), 36);
    EXPECT_FALSE(QFileInfo::exists(folder));
    MainBundle::setIdentifier(bundleID);
    EXPECT_EQ(repository.getToken(), QStringLiteral("kept"));
}

} // namespace
