/*
 * Tests KeychainStorage, which keeps the refresh token sealed by CryptionManager in
 * packet-tunnel.data and a status text in status.data. Both files sit in a per-user folder named
 * by uid, inside an application folder taken from the bundle identifier. The fixture sets that
 * identifier and a fresh key for each test, and every storage is pointed at a temporary base
 * directory. The cases cover sealing in both directions, rejection of damaged or undecodable token
 * files, and an access token held only in memory. They also cover exact status text, owner-only
 * modes, refusal of symbolic links and foreign folders, debug logging, and acting for another user
 * when run as root.
 */
#include "tunnel/storage/KeychainStorage.h"

#include "tunnel/config/MainBundle.h"
#include "tunnel/message/OpenVPNConnectStatus.h"
#include "vpn/crypto/CryptionManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kx;

namespace {

// Collects what the extension's log channel writes.
class LogCapture {
public:
    // Each new capture clears the static list, and the destructor restores the previous handler.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (QByteArray(context.category) == "PacketTunnel.OpenVPN")
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class KeychainStorageTest : public ::testing::Test {
protected:
    // A failing ASSERT here ends the test before its body runs. The identifier ends in
    // .systemextension, yet files go under net.example.App, as sharedRoot shows.
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        MainBundle::setIdentifier(QStringLiteral("net.example.App.systemextension"));
        // Raw bytes of a newly generated key, the form initialize takes.
        m_key = CryptionManager::keyToData(CryptionManager::generateKey());
    }
    // Clears the process-wide identifier so it does not leak into other tests.
    void TearDown() override { MainBundle::setIdentifier(QString()); }

    // The base directory is set before initialize, so every path the storage builds lies inside
    // the temporary base; a nullopt key makes a store with no key.
    KeychainStorage makeStorage(std::optional<QByteArray> key, bool debug = false) const
    {
        KeychainStorage storage;
        storage.setBaseDirectory(m_base.path());
        storage.initialize(QStringLiteral("KELDRIX"), QStringLiteral("group.net.example.App"), key, debug);
        return storage;
    }
    /// The application's folder, and in it the folder of `uid` (this process's user unless given).
    QString sharedRoot() const { return m_base.path() + QStringLiteral("/net.example.App"); }
    // Defaults to the effective uid, the folder used by a storage that has no other owner set.
    QString directory(uid_t uid = ::geteuid()) const { return sharedRoot() + QLatin1Char('/') + QString::number(uid); }
    QString tokenPath(uid_t uid = ::geteuid()) const { return directory(uid) + QStringLiteral("/packet-tunnel.data"); }
    QString statusPath(uid_t uid = ::geteuid()) const { return directory(uid) + QStringLiteral("/status.data"); }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // "<missing>" lets a missing file differ from any expected content, including empty
        // content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString &path, const QByteArray &content)
    {
        // Creates the parent folders first; a failed ASSERT inside this void helper returns from
        // the helper only, not from the test.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // lstat reports a link itself rather than its target; on failure the check fails and the
    // zeroed mode is returned.
    static mode_t modeOf(const QString &path)
    {
        struct stat info { };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode;
    }

    QTemporaryDir m_base;
    QByteArray m_key;
};

} // namespace

TEST_F(KeychainStorageTest, TokenSealedOnOneSideOpensOnTheOther)
{
    const QString tokens[] = { QStringLiteral("abc"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.e30.c2lnbmF0dXJl"),
        QStringLiteral("토큰-갱신"), QString(900, QLatin1Char('r')) };
    for (const QString &token : tokens) {
        // Extension side seals; the application opens with its own cipher.
        KeychainStorage extension = makeStorage(m_key);
        extension.saveRefreshToken(token);
        const QByteArray box = readFile(tokenPath());
        // The file is the base64 of the UTF-8 token plus a fixed 28 bytes: "abc" gives a
        // 4-character base64 text and so a 32-byte file, as the next test checks.
        EXPECT_EQ(box.size(), 28 + token.toUtf8().toBase64().size());
        // Opening with the key gives the base64 text, not the raw token.
        EXPECT_EQ(CryptionManager::open(box, CryptionManager::dataToKey(m_key)), token.toUtf8().toBase64());

        // Application side seals; a fresh extension store opens it.
        writeFile(tokenPath(), CryptionManager::seal(token.toUtf8().toBase64(), CryptionManager::dataToKey(m_key)));
        EXPECT_EQ(makeStorage(m_key).getRefreshToken(), token);
    }
}

// Sealing the same token twice gives different bytes, and both files open to that token.
TEST_F(KeychainStorageTest, EverySealDiffersAndOpensToTheSameToken)
{
    KeychainStorage storage = makeStorage(m_key);
    storage.saveRefreshToken(QStringLiteral("abc"));
    const QByteArray first = readFile(tokenPath());
    storage.saveRefreshToken(QStringLiteral("abc"));
    const QByteArray second = readFile(tokenPath());
    EXPECT_EQ(first.size(), 32);
    EXPECT_NE(first, second);
    writeFile(tokenPath(), first);
    EXPECT_EQ(storage.getRefreshToken(), QStringLiteral("abc"));
    writeFile(tokenPath(), second);
    EXPECT_EQ(storage.getRefreshToken(), QStringLiteral("abc"));
}

TEST_F(KeychainStorageTest, UnusableTokenFilesGiveNoToken)
{
    const SymmetricKey key = CryptionManager::dataToKey(m_key);
    const QByteArray good = CryptionManager::seal(QByteArray("abc").toBase64(), key);
    // readKey is the key the reading store is initialized with; nullopt means it has none.
    struct Case {
        const char *name;
        std::optional<QByteArray> file; // nothing: no file at all
        std::optional<QByteArray> readKey;
    } cases[] = {
        { "no file", std::nullopt, m_key },
        { "27 bytes", good.left(27), m_key },
        { "last byte changed", good.left(good.size() - 1) + char(good.back() ^ 1), m_key },
        { "sealed under another key", good, CryptionManager::keyToData(CryptionManager::generateKey()) },
        { "no key to open with", good, std::nullopt },
        { "plaintext not base64", CryptionManager::seal("abc", key), m_key },
        { "base64 with a line break", CryptionManager::seal("YWJj\n", key), m_key },
        { "base64 without padding", CryptionManager::seal("YWI", key), m_key },
        { "not UTF-8", CryptionManager::seal(QByteArray("\xff\xfe").toBase64(), key), m_key },
        { "the empty token", CryptionManager::seal(QByteArray(), key), m_key },
    };
    // Each row breaks one stage: the file's presence, its length, its integrity, or the key.
    // Others break the opened text's strict base64 form, its UTF-8 validity, or its being
    // non-empty. Every row must give no token.
    for (const Case &c : cases) {
        // The file is removed first, so the no-file row really has none and no earlier row's file
        // carries over.
        QFile::remove(tokenPath());
        if (c.file)
            writeFile(tokenPath(), *c.file);
        EXPECT_EQ(makeStorage(c.readKey).getRefreshToken(), std::nullopt) << c.name;
    }
}

// An absent or empty token changes neither the file nor what reads back.
TEST_F(KeychainStorageTest, AbsentOrEmptyTokenIsNeverSealed)
{
    KeychainStorage storage = makeStorage(m_key);
    storage.saveRefreshToken(QStringLiteral("kept"));
    const QByteArray before = readFile(tokenPath());
    for (const std::optional<QString> &token : { std::optional<QString>(), std::optional<QString>(QString()) }) {
        storage.saveRefreshToken(token);
        EXPECT_EQ(readFile(tokenPath()), before);
        EXPECT_EQ(storage.getRefreshToken(), QStringLiteral("kept"));
    }

    // Without a key nothing is written at all.
    QFile::remove(tokenPath());
    // Without a key, nothing is written.
    makeStorage(std::nullopt).saveRefreshToken(QStringLiteral("abc"));
    EXPECT_FALSE(QFile::exists(tokenPath()));
    // Nor with a key AES refuses (empty bytes: the application knew no key).
    makeStorage(QByteArray()).saveRefreshToken(QStringLiteral("abc"));
    EXPECT_FALSE(QFile::exists(tokenPath()));
}

// A nullopt key leaves the key from the earlier initialize in place, while a new key replaces it.
TEST_F(KeychainStorageTest, InitializeWithoutKeyKeepsTheEarlierKey)
{
    KeychainStorage storage = makeStorage(m_key);
    storage.initialize(QStringLiteral("KELDRIX"), QString(), std::nullopt, false);
    ASSERT_TRUE(storage.tokenCryptKey().has_value());
    EXPECT_EQ(storage.tokenCryptKey()->bytes(), m_key);
    const QByteArray other = CryptionManager::keyToData(CryptionManager::generateKey());
    storage.initialize(QStringLiteral("KELDRIX"), QString(), other, false);
    EXPECT_EQ(storage.tokenCryptKey()->bytes(), other);
}

// The access token lives only in this storage object: a second storage sees none, nullopt clears
// it, and no file is written.
TEST_F(KeychainStorageTest, AccessTokenStaysInMemory)
{
    KeychainStorage storage = makeStorage(m_key);
    storage.saveAccessToken(QStringLiteral("access"));
    EXPECT_EQ(storage.getAccessToken(), QStringLiteral("access"));
    EXPECT_EQ(makeStorage(m_key).getAccessToken(), std::nullopt);
    const std::optional<QString> none;
    storage.saveAccessToken(none);
    EXPECT_EQ(storage.getAccessToken(), std::nullopt);
    EXPECT_FALSE(QFile::exists(tokenPath()));
}

// The status is stored and returned as raw text. The written text is the file's exact bytes, and
// it reads back unchanged whether or not it names a known status.
TEST_F(KeychainStorageTest, StatusFileHoldsExactlyTheText)
{
    KeychainStorage storage = makeStorage(std::nullopt);
    // Before any status is written, there is no file, so the read gives nullopt.
    EXPECT_EQ(storage.getStatus(), std::nullopt);

    struct Case {
        QString written;
        std::optional<OpenVPNConnectStatus::Value> status;
    } cases[] = { { QStringLiteral("stop"), OpenVPNConnectStatus::stop },
        { QStringLiteral("idle"), OpenVPNConnectStatus::idle } };
    for (const Case &c : cases) {
        storage.setStatus(c.written);
        EXPECT_EQ(readFile(statusPath()), c.written.toUtf8());
        EXPECT_EQ(storage.getStatus(), c.written);
        EXPECT_EQ(OpenVPNConnectStatus::fromRawValue(*storage.getStatus()), c.status);
    }

    struct Stored {
        QByteArray bytes;
    } foreign[] = { { "stop\n" }, { "STOP" }, { "" }, { " stop" } };
    // Foreign contents, even empty, come back verbatim; only parsing with fromRawValue rejects
    // them.
    for (const Stored &s : foreign) {
        writeFile(statusPath(), s.bytes);
        const auto text = storage.getStatus();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->toUtf8(), s.bytes) << "no trimming";
        EXPECT_FALSE(OpenVPNConnectStatus::fromRawValue(*text).has_value()) << s.bytes.constData();
    }

    // After the delete the file is gone, and reads give nullopt again.
    storage.deleteOpenVPNStatus();
    EXPECT_FALSE(QFile::exists(statusPath()));
    EXPECT_EQ(storage.getStatus(), std::nullopt);
}

TEST_F(KeychainStorageTest, FilesAreOwnerOnlyAndTheDirectoryIsMadeOnDemand)
{
    KeychainStorage storage = makeStorage(m_key);
    // Even a delete creates the user's folder, and it gets mode 0700.
    ASSERT_FALSE(QFileInfo::exists(directory()));
    storage.deleteOpenVPNStatus();
    EXPECT_TRUE(QFileInfo(directory()).isDir());
    EXPECT_EQ(modeOf(directory()) & 07777, 0700u);

    ::umask(0);
    storage.saveRefreshToken(QStringLiteral("abc"));
    storage.setStatus(QStringLiteral("idle"));
    ::umask(022);
    EXPECT_EQ(modeOf(tokenPath()) & 07777, 0600u);
    EXPECT_EQ(modeOf(statusPath()) & 07777, 0600u);
    // Only the two data files exist afterwards, with no temporary or hidden entries.
    EXPECT_EQ(QDir(directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { "packet-tunnel.data", "status.data" }))
        << "no temporary file is left behind";

    // A directory left group-writable is tightened again.
    ::chmod(QFile::encodeName(directory()).constData(), 0770);
    // Writing puts the folder back to 0700.
    storage.setStatus(QStringLiteral("stop"));
    EXPECT_EQ(modeOf(directory()) & 07777, 0700u);

    // The application's folder others may write in (the older single folder
    // for every user) is never used.
    ::chmod(QFile::encodeName(sharedRoot()).constData(), 0777);
    // Once the application folder is writable by others, writes are refused, so the file keeps
    // "stop", and reads give nothing.
    storage.setStatus(QStringLiteral("idle"));
    EXPECT_EQ(readFile(statusPath()), "stop");
    EXPECT_EQ(storage.getStatus(), std::nullopt);
}

TEST_F(KeychainStorageTest, PlantedLinksAreNotFollowed)
{
    const SymmetricKey key = CryptionManager::dataToKey(m_key);
    // For each data file in turn, a fresh user folder holds a link at that path to a file
    // elsewhere.
    for (const QString &path : { tokenPath(), statusPath() }) {
        QDir(directory()).removeRecursively();
        QTemporaryDir elsewhere;
        const QString target = elsewhere.path() + QStringLiteral("/victim");
        // The target holds valid contents, so a nullopt read can only come from the link being
        // refused.
        const QByteArray victim = path == tokenPath() ? CryptionManager::seal("YWJj", key) : QByteArray("stop");
        writeFile(target, victim);
        QDir().mkpath(directory());
        ASSERT_TRUE(QFile::link(target, path));

        KeychainStorage storage = makeStorage(m_key);
        // Reading through the link gives nothing, though the target would open.
        if (path == tokenPath())
            EXPECT_EQ(storage.getRefreshToken(), std::nullopt);
        else
            EXPECT_EQ(storage.getStatus(), std::nullopt);

        // Writing replaces the link itself; the target keeps its bytes.
        if (path == tokenPath())
            storage.saveRefreshToken(QStringLiteral("new"));
        else
            storage.setStatus(QStringLiteral("idle"));
        EXPECT_EQ(readFile(target), victim);
        // The path is now a regular file, not a link.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(S_ISREG(modeOf(path)));

        // Removing the status file never removes what a link points at.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(target, path));
        storage.deleteOpenVPNStatus();
        EXPECT_EQ(readFile(target), victim);
    }
}

// The user's folder itself is a link to another directory: writes are refused, reads give nothing,
// and the other directory stays empty.
TEST_F(KeychainStorageTest, PlantedDirectoryLinkIsRefused)
{
    QTemporaryDir elsewhere;
    QDir().mkpath(sharedRoot());
    ASSERT_TRUE(QFile::link(elsewhere.path(), directory()));
    KeychainStorage storage = makeStorage(m_key);
    storage.saveRefreshToken(QStringLiteral("abc"));
    storage.setStatus(QStringLiteral("stop"));
    EXPECT_EQ(storage.getStatus(), std::nullopt);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// With an empty identifier there is no application folder, and the files go straight into
// base/<uid>.
TEST_F(KeychainStorageTest, WithoutBundleIdentifierFilesLieInTheUsersFolderOfTheBase)
{
    MainBundle::setIdentifier(QString());
    KeychainStorage storage = makeStorage(m_key);
    storage.setStatus(QStringLiteral("idle"));
    storage.saveRefreshToken(QStringLiteral("abc"));
    EXPECT_EQ(
        readFile(m_base.path() + QLatin1Char('/') + QString::number(::geteuid()) + QStringLiteral("/status.data")),
        "idle");
    EXPECT_EQ(storage.getRefreshToken(), QStringLiteral("abc"));
}

// Without debug no line appears, whatever the call. With debug, the failing status read, the
// failing delete and the folder path are logged, but neither the token, its base64 form nor the
// key in hex appears.
TEST_F(KeychainStorageTest, DebugLinesOnlyInDebugModeAndNeverTheToken)
{
    {
        LogCapture capture;
        KeychainStorage quiet = makeStorage(m_key, false);
        quiet.saveRefreshToken(QStringLiteral("secret-token"));
        quiet.getRefreshToken();
        quiet.getStatus();
        quiet.deleteOpenVPNStatus();
        EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join('\n').toStdString();
    }
    LogCapture capture;
    KeychainStorage verbose = makeStorage(m_key, true);
    verbose.saveRefreshToken(QStringLiteral("secret-token"));
    EXPECT_EQ(verbose.getRefreshToken(), QStringLiteral("secret-token"));
    verbose.getStatus();
    verbose.deleteOpenVPNStatus();
    const QString all = capture.lines().join('\n');
    // No status was set on this storage, so the read and the delete both fail and each logs.
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("[Keychain] Failed to Read Status"))) << all.toStdString();
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("[Keychain] Failed to Delete Status File")))
        << all.toStdString();
    EXPECT_TRUE(capture.lines().contains(QStringLiteral("[Keychain] ") + directory())) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("secret-token")));
    EXPECT_FALSE(all.contains(QString::fromLatin1(QByteArray("secret-token").toBase64())));
    EXPECT_FALSE(all.contains(QString::fromLatin1(m_key.toHex())));
}

// Runs only as root, acting for uid and gid 65534.
TEST_F(KeychainStorageTest, RootWorksOnTheFilesAsTheirOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const FileOwner nobody { 65534, 65534 };
    // The base behaves like /var/tmp: anyone may create in it, nobody may replace others' entries.
    ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 01777), 0);

    KeychainStorage storage = makeStorage(m_key);
    storage.setFileOwner(nobody);
    // The application's folder the user made is not root's: nothing is written.
    storage.setStatus(QStringLiteral("idle"));
    EXPECT_FALSE(QFile::exists(statusPath(nobody.uid)));
    // As the tunnel host makes them: root's folder, the user's inside.
    QDir(sharedRoot()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(sharedRoot()));
    ::chmod(QFile::encodeName(sharedRoot()).constData(), 0711);
    ASSERT_TRUE(QDir().mkpath(directory(nobody.uid)));
    ASSERT_EQ(::chown(QFile::encodeName(directory(nobody.uid)).constData(), nobody.uid, nobody.gid), 0);

    storage.saveRefreshToken(QStringLiteral("abc"));
    storage.setStatus(QStringLiteral("idle"));
    // The user folder and both files end up owned by nobody, and the token still opens.
    for (const QString &path : { directory(nobody.uid), tokenPath(nobody.uid), statusPath(nobody.uid) }) {
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, nobody.uid) << path.toStdString();
        EXPECT_EQ(info.st_gid, nobody.gid) << path.toStdString();
    }
    EXPECT_EQ(storage.getRefreshToken(), QStringLiteral("abc"));
    // The process is still root afterwards, so acting as the owner leaves the effective uid
    // unchanged.
    EXPECT_EQ(::geteuid(), 0u);

    // A file the owner did not write (here: root's) is not taken for theirs.
    ASSERT_TRUE(QFile::remove(statusPath(nobody.uid)));
    writeFile(statusPath(nobody.uid), "stop");
    EXPECT_EQ(storage.getStatus(), std::nullopt);

    // A directory somebody else made at the user's path is refused.
    QDir(directory(nobody.uid)).removeRecursively();
    ASSERT_TRUE(QDir().mkdir(directory(nobody.uid)));
    // The folder is owned by another uid and open to all, and no status is written into it.
    ASSERT_EQ(::chown(QFile::encodeName(directory(nobody.uid)).constData(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(directory(nobody.uid)).constData(), 0777), 0);
    storage.setStatus(QStringLiteral("stop"));
    EXPECT_FALSE(QFile::exists(statusPath(nobody.uid)));

    // So is an application folder somebody else made first.
    QDir(sharedRoot()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(directory(nobody.uid)));
    // The application folder belongs to another uid while the user folder is nobody's, and still
    // nothing is written.
    ASSERT_EQ(::chown(QFile::encodeName(sharedRoot()).constData(), 12345, 12345), 0);
    ASSERT_EQ(::chown(QFile::encodeName(directory(nobody.uid)).constData(), nobody.uid, nobody.gid), 0);
    storage.setStatus(QStringLiteral("stop"));
    EXPECT_FALSE(QFile::exists(statusPath(nobody.uid)));
}
