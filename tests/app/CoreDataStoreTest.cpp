// The local store on a real SQLite file: units of work, the merge at save, and files it cannot use.
#include "app/store/CoreDataStore.h"

#include "app/store/Entities.h"
#include "app/store/LocalDataNotice.h"
#include "app/store/StoreError.h"
#include "app/store/StoreOpening.h"
#include "platform/async/Clock.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/Files.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kx;
using kxtest::contents;
using kxtest::runTask;

namespace {

// The tests keep exactly one Setting row, so the count is checked and the first is returned; with
// no row it returns nullptr after recording the failure.
std::shared_ptr<Setting> theSetting(CoreDataStore &store)
{
    auto settings = runTask(store.fetch<Setting>());
    EXPECT_EQ(settings.size(), 1u);
    return settings.empty() ? nullptr : settings.front();
}

// Reads the row straight from the file, past every store.
QVariantMap settingRow(const QString &path)
{
    // The QSqlDatabase handle lives in the inner block, so it is destroyed before removeDatabase
    // drops the "peek" connection.
    QVariantMap row;
    {
        // A separate connection sees only what has been committed to the file, never a store's
        // unsaved objects.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(QStringLiteral("SELECT autoLogin, saveID, shortcutConnect FROM Setting"), db);
        if (query.next()) {
            row[QStringLiteral("autoLogin")] = query.value(0).toBool();
            row[QStringLiteral("saveID")] = query.value(1).toBool();
            // shortcutConnect is kept as a raw QVariant, so a column that was never written stays
            // null and can be told apart from an empty string.
            row[QStringLiteral("shortcutConnect")] = query.value(2);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return row;
}

class CoreDataStoreTest : public ::testing::Test {
protected:
    kxtest::StoreFile file;

    // One Setting row is saved through a store that is dropped right away, so the tests' stores
    // start from the file alone.
    void seedSetting()
    {
        auto store = file.open();
        store->createEntity<Setting>();
        runTask(store->save());
    }
};

// Two stores on one file each keep their own unsaved changes, and a save writes only its own
// store's changes.
TEST_F(CoreDataStoreTest, UnsavedChangesStayInTheirStoreAndBothSidesMergeAtSave)
{
    seedSetting();
    auto a = file.open();
    auto b = file.open();
    theSetting(*a)->setSaveID(true);
    theSetting(*b)->setAutoLogin(true);
    runTask(b->save());

    const auto seenByB = theSetting(*b);
    EXPECT_TRUE(seenByB->autoLogin());
    // B does not see A's unsaved saveID.
    EXPECT_FALSE(seenByB->saveID());
    const auto seenFresh = theSetting(*file.open());
    EXPECT_TRUE(seenFresh->autoLogin());
    EXPECT_FALSE(seenFresh->saveID());

    // A still holds its own change and takes B's saved one on its next read.
    const auto seenByA = theSetting(*a);
    // A's next fetch merges: its own pending saveID stays, and B's saved autoLogin shows through.
    EXPECT_TRUE(seenByA->saveID());
    EXPECT_TRUE(seenByA->autoLogin());

    // A's save writes saveID and does not undo B's autoLogin, so the row ends with both true.
    runTask(a->save());
    const QVariantMap row = settingRow(file.container.filePath);
    EXPECT_TRUE(row.value(QStringLiteral("saveID")).toBool());
    EXPECT_TRUE(row.value(QStringLiteral("autoLogin")).toBool());
}

// When both stores change the same field, the value already saved wins; A's other change still
// lands.
TEST_F(CoreDataStoreTest, AFieldChangedOnBothSidesKeepsTheStoredValue)
{
    seedSetting();
    auto a = file.open();
    auto b = file.open();
    auto mine = theSetting(*a);
    mine->setShortcutConnect(QStringLiteral("a"));
    mine->setSaveID(true);
    theSetting(*b)->setShortcutConnect(QStringLiteral("b"));
    runTask(b->save());

    runTask(a->save());
    // The object A holds is updated in place: it now shows "b", not its own unsaved "a".
    EXPECT_EQ(mine->shortcutConnect(), QStringLiteral("b"));
    EXPECT_TRUE(mine->saveID());
    const QVariantMap row = settingRow(file.container.filePath);
    EXPECT_EQ(row.value(QStringLiteral("shortcutConnect")).toString(), QStringLiteral("b"));
    EXPECT_TRUE(row.value(QStringLiteral("saveID")).toBool());
}

TEST_F(CoreDataStoreTest, SaveWithoutChangesDoesNotTouchTheFile)
{
    seedSetting();
    auto store = file.open();
    // Fetching loads the setting without changing it, so the store has nothing to save.
    theSetting(*store);
    // SQLite counts every committed write in the file's header; in WAL mode a commit grows the WAL file instead.
    auto changeCounter = [&] {
        QFile f(file.container.filePath);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Four bytes of the header at offset 24 plus the WAL file's size: the two together change
        // with any commit, in either journal mode.
        return f.read(28).mid(24, 4) + QByteArray::number(QFileInfo(file.container.filePath + "-wal").size());
    };
    const QByteArray before = changeCounter();
    EXPECT_FALSE(store->hasChanges());
    runTask(store->save());
    EXPECT_EQ(changeCounter(), before);
}

// Fetch sees objects that are not saved yet, sorts by the given key, and leaves out deleted rows.
TEST_F(CoreDataStoreTest, FetchSortsIncludesPendingInsertsAndLeavesOutDeletions)
{
    auto store = file.open();
    EXPECT_TRUE(runTask(store->fetch<Service>()).empty());
    for (const char *subID : { "b2", "a1", "c3" })
        store->createEntity<Service>()->setSubID(QString::fromLatin1(subID));
    std::vector<SortDescriptor> sort { SortDescriptor { .key = QStringLiteral("subID") } };
    // The three new services come back in subID order (a1, b2, c3), not in creation order.
    auto pending = runTask(store->fetch<Service>({}, sort));
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0]->subID(), QStringLiteral("a1"));
    EXPECT_EQ(pending[2]->subID(), QStringLiteral("c3"));

    runTask(store->save());
    // pending[1] is "b2"; the other store, opened after this, no longer sees it.
    runTask(store->deleteObject(pending[1]));
    auto other = file.open();
    auto saved = runTask(other->fetch<Service>({}, sort));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->subID(), QStringLiteral("a1"));
    EXPECT_EQ(saved[1]->subID(), QStringLiteral("c3"));

    runTask(other->deleteAll<Service>());
    EXPECT_TRUE(runTask(file.open()->fetch<Service>()).empty());
    // deleteAll on a table that is already empty does not throw.
    EXPECT_NO_THROW(runTask(other->deleteAll<Service>()));
}

// A row deleted and saved by another store is gone for A too, even though A changed it.
TEST_F(CoreDataStoreTest, ADeletionByAnotherStoreWinsOverUnsavedChanges)
{
    seedSetting();
    auto a = file.open();
    auto b = file.open();
    theSetting(*a)->setSaveID(true);
    runTask(b->deleteAll<Setting>());
    EXPECT_TRUE(runTask(a->fetch<Setting>()).empty());
    // A's save of its change to the deleted row neither throws nor brings the row back.
    EXPECT_NO_THROW(runTask(a->save()));
    EXPECT_TRUE(runTask(file.open()->fetch<Setting>()).empty());
}

// One way to prepare a file the store must refuse.
struct BadFileCase {
    const char *name;
    std::function<void(const QString &path)> prepare;
    // Named by its case, so a failure message shows which row it was.
    friend void PrintTo(const BadFileCase &c, std::ostream *os) { *os << c.name; }
};

class UnusableFileTest : public ::testing::TestWithParam<BadFileCase> { };

// The store reports the fault on every call and leaves the file's bytes as they were.
TEST_P(UnusableFileTest, IsReportedOnEveryCallAndNeverDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserInfo.sqlite"));
    GetParam().prepare(path);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    // A store made straight on the path, not through StoreFile; the second argument is the
    // debug-output flag, as CoreDataStoreLogTest shows.
    CoreDataStore store(PersistentContainer { .name = QStringLiteral("UserInfo"), .filePath = path }, false);
    EXPECT_TRUE(store.loadError().has_value());
    EXPECT_THROW(runTask(store.fetch<Setting>()), StoreError);
    // An insert is still accepted in memory; only the save that follows fails.
    store.createEntity<Setting>();
    EXPECT_THROW(runTask(store.save()), StoreError);
    EXPECT_THROW(runTask(store.deleteAll<User>()), StoreError);

    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFileTest,
    ::testing::Values(BadFileCase { "NewerSchema",
        [](const QString &path) {
            {
                // The file gets a table and user_version 7, which the store must refuse rather
                // than change.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
                db.setDatabaseName(path);
                ASSERT_TRUE(db.open());
                QSqlQuery(QStringLiteral("CREATE TABLE Future (x)"), db);
                QSqlQuery(QStringLiteral("PRAGMA user_version = 7"), db);
            }
            QSqlDatabase::removeDatabase(QStringLiteral("newer"));
        } }),
    [](const auto &info) { return std::string(info.param.name); });

// A path the store cannot open is logged only by a store made with debug output on.
TEST(CoreDataStoreLogTest, DebugLinesOnlyInDebugMode)
{
    QTemporaryDir dir;
    // A folder where the file should be: SQLite cannot open it, and it is not damage.
    const QString path = dir.filePath(QStringLiteral("broken.sqlite"));
    // A folder where the file should be: SQLite cannot open it, yet it is not damage, so no copy
    // is kept aside.
    ASSERT_TRUE(QDir().mkdir(path));
    const PersistentContainer container { .name = QStringLiteral("UserInfo"), .filePath = path };

    testing::internal::CaptureStdout();
    {
        CoreDataStore quiet(container, false);
        EXPECT_THROW(runTask(quiet.fetch<User>()), StoreError);
    }
    // The quiet store prints nothing, not even for the load failure.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string());

    testing::internal::CaptureStdout();
    {
        CoreDataStore loud(container, true);
        EXPECT_THROW(runTask(loud.fetch<User>()), StoreError);
    }
    const QStringList lines
        = QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
    // The loud store prints two lines: the load failure first, then the fetch that failed on it.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[CoreDataStore] failed to load persistent stores: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[CoreDataStore] fetch error: "))) << lines[1].toStdString();
}

} // namespace

// --- locks, damage and file modes ------------------------------------------------------------------------------------

namespace {

/// Another connection to the file (another process would hold it the same way).
class Holder {
public:
    // Each Holder takes a connection name of its own from the static counter, so several can be
    // open in one process at once.
    explicit Holder(const QString &path)
        : m_name(QStringLiteral("holder-") + QString::number(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
    }
    // The lock is released before the connection is removed.
    ~Holder()
    {
        release();
        QSqlDatabase::removeDatabase(m_name);
    }
    // All statements run on one connection, so a BEGIN EXCLUSIVE keeps its lock after the
    // statements end, until release().
    void run(const QStringList &statements)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        for (const QString &statement : statements)
            EXPECT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }
    // ROLLBACK drops the held transaction, so its UPDATE never reaches the file, and closing ends
    // the lock.
    void release()
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid() && db.isOpen()) {
            QSqlQuery(QStringLiteral("ROLLBACK"), db);
            db.close();
        }
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

QStringList keptCopies(const QString &path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({ info.fileName() + QStringLiteral(".damaged-*") }, QDir::Files, QDir::Name)
        .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
}

mode_t modeOf(const QString &path)
{
    struct stat info { };
    // Only the permission bits (07777); 0 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

ino_t inodeOf(const QString &path)
{
    struct stat info { };
    // The inode shows whether the file was replaced or renamed rather than written in place.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

/// The file system's immutable flag: even root can neither write nor rename the file.
bool setImmutable(const QString &path, bool on)
{
    // Returns false when the file cannot be opened, or when the file system or the user may not
    // read or set the flag; the caller then skips that case.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// One Setting row with saveID true, saved and then left behind by its store.
void seedSaveID(const kxtest::StoreFile &file)
{
    auto store = file.open();
    store->createEntity<Setting>()->setSaveID(true);
    runTask(store->save());
}

// False both for a missing row and for saveID false.
bool storedSaveID(CoreDataStore &store)
{
    const auto settings = runTask(store.fetch<Setting>());
    return !settings.empty() && settings.front()->saveID();
}

} // namespace

// A lock, a read-only file or a path SQLite cannot open is a passing state: the file stays where it is,
// the store opens again at its next call and works once the cause is gone.
TEST(StoreUnderFaultsTest, FilesThatAreNotDamagedStayWhereTheyAreAndServeOnceFreed)
{
    // A locked save's pauses pass at once.
    VirtualClock clock(true);
    ScopedClock scoped(clock);
    // The current file-size limit, kept so the full-disk case can restore it.
    struct rlimit unlimited { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    struct Case {
        const char *name;
        /// Puts the fault in place; false when this machine cannot make it.
        std::function<bool(const QString &path, Holder &holder)> fault;
        std::function<void(const QString &path, Holder &holder)> free;
        bool readableMeanwhile;
    };
    const Case cases[] = {
        { .name = "a rollback-journal file (as earlier versions left it) under BEGIN EXCLUSIVE",
            .fault =
                [](const QString &, Holder &holder) {
                    holder.run({ "PRAGMA journal_mode=DELETE", "BEGIN EXCLUSIVE", "UPDATE Setting SET saveID = 1" });
                    return true;
                },
            .free = [](const QString &, Holder &holder) { holder.release(); },
            .readableMeanwhile = false },
        { .name = "a WAL file held in exclusive locking mode",
            .fault =
                [](const QString &, Holder &holder) {
                    holder.run({ "PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "UPDATE Setting SET saveID = 1" });
                    return true;
                },
            .free = [](const QString &, Holder &holder) { holder.release(); },
            .readableMeanwhile = false },
        { .name = "a read-only file",
            .fault = [](const QString &path, Holder &) { return setImmutable(path, true); },
            .free = [](const QString &path, Holder &) { setImmutable(path, false); },
            .readableMeanwhile = true },
        { .name = "a full disk",
            .fault =
                [&](const QString &, Holder &) {
                    // The process may write no file past 64 KiB: the write fails as on a full disk (EFBIG).
                    ::signal(SIGXFSZ, SIG_IGN);
                    // Only the soft limit shrinks to 64 KiB, and the saved value goes back
                    // afterwards.
                    struct rlimit small = unlimited;
                    small.rlim_cur = 64 * 1024;
                    return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
                },
            .free = [&](const QString &, Holder &) { ::setrlimit(RLIMIT_FSIZE, &unlimited); },
            .readableMeanwhile = true },
    };
    // Larger than the full disk lets through.
    const QString largeID = QString(QLatin1Char('x')).repeated(256 * 1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh file, so a fault left by one case cannot reach the next.
        kxtest::StoreFile file;
        const QString path = file.container.filePath;
        seedSaveID(file);
        // take() clears any notice still pending from earlier, so the check below sees only what
        // this case raises.
        LocalDataNotice::shared().take();
        Holder holder(path);
        // A fault this machine cannot make skips the case and does not fail it.
        if (!c.fault(path, holder)) {
            std::cout << "[  SKIPPED ] " << c.name << ": not possible on this file system\n";
            continue;
        }
        // The inode and bytes before the store opens, to show the file is never replaced or
        // rewritten.
        const ino_t inode = inodeOf(path);
        const QByteArray before = contents(path);

        auto store = file.open();
        // Under the read-only and size faults the store still reads; under an exclusive lock even
        // opening fails.
        if (c.readableMeanwhile) {
            EXPECT_TRUE(storedSaveID(*store));
        } else {
            EXPECT_TRUE(store->loadError().has_value());
            EXPECT_THROW(runTask(store->fetch<Setting>()), StoreError);
        }
        // A write meanwhile fails, so the caller can tell the user, and stays in the store.
        store->createEntity<User>()->setId(largeID);
        EXPECT_THROW(runTask(store->save()), StoreError);
        EXPECT_TRUE(store->hasChanges());
        EXPECT_EQ(inodeOf(path), inode);
        EXPECT_EQ(contents(path), before);
        // A passing fault is not treated as damage: no copy is kept aside and no notice is raised.
        EXPECT_TRUE(keptCopies(path).isEmpty());
        EXPECT_FALSE(LocalDataNotice::shared().isPending());

        c.free(path, holder);
        // The same store object opens again on its next call once the fault is gone, with no new
        // store made.
        EXPECT_TRUE(storedSaveID(*store));
        EXPECT_FALSE(store->loadError().has_value());
        EXPECT_NO_THROW(runTask(store->save()));
        const auto users = runTask(file.open()->fetch<User>());
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users.front()->id(), largeID);
        // The save after the fault went into the same file, not a replacement.
        EXPECT_EQ(inodeOf(path), inode);
    }
}

// Every wait of a save runs on the virtual clock, so the test sees the save waiting, not how long it took.
class LockedWriteTest : public ::testing::Test {
protected:
    VirtualClock clock;
    // Only this test's clock moves, so each sleep of a save waits until the test advances it.
    ScopedClock scoped { clock };
    kxtest::StoreFile file;
    std::shared_ptr<CoreDataStore> store;
    // Declared after `file`, so the file's path exists when the holder connects, and the holder is
    // destroyed first.
    Holder holder { file.container.filePath };

    void SetUp() override
    {
        seedSaveID(file);
        store = file.open();
        // The pending change the locked save has to carry.
        runTask(store->fetch<Setting>()).front()->setShortcutConnect(QStringLiteral("k"));
        // The open exclusive transaction with a write keeps the store from writing until
        // release().
        holder.run({ "BEGIN EXCLUSIVE", "UPDATE Setting SET autoLogin = 0" });
    }

    bool done = false;
    std::exception_ptr error;
    /// Starts the store's save; it runs until its first wait.
    QCoro::Task<void> save()
    {
        // Held here, so the save can outlive the test's own pointer.
        CoreDataStore *target = store.get();
        try {
            co_await target->save();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    }
};

TEST_F(LockedWriteTest, AWriteThatMeetsALockWaitsAndLandsOnceItIsReleased)
{
    // The save runs until it meets the lock and sleeps on the virtual clock: one sleeper, and no
    // row written yet.
    auto saving = save();
    EXPECT_FALSE(done);
    EXPECT_EQ(clock.sleepers(), 1);
    // Null means the column has never been written, so nothing of the save has reached the file.
    EXPECT_TRUE(settingRow(file.container.filePath).value(QStringLiteral("shortcutConnect")).isNull());

    holder.release();
    // Waking the sleeper lets the save retry now that the lock is gone.
    clock.advanceToNext();
    ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
    EXPECT_FALSE(error);
    EXPECT_EQ(settingRow(file.container.filePath).value(QStringLiteral("shortcutConnect")), QStringLiteral("k"));
    EXPECT_FALSE(store->hasChanges());
}

TEST_F(LockedWriteTest, AWriteThatNeverGetsTheFileFailsAndIsKeptForTheNextSave)
{
    auto saving = save();
    // Each advance wakes the save's next retry and processEvents lets it run; the loop stops once
    // the save gives up or nobody sleeps.
    while (!done && clock.advanceToNext())
        QCoreApplication::processEvents();
    ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), StoreError);

    // Told, and not dropped: the store still holds the change and the next save carries it.
    EXPECT_TRUE(store->hasChanges());
    EXPECT_EQ(runTask(store->fetch<Setting>()).front()->shortcutConnect(), QStringLiteral("k"));
    holder.release();
    runTask(store->save());
    EXPECT_EQ(settingRow(file.container.filePath).value(QStringLiteral("shortcutConnect")), QStringLiteral("k"));
}

// The save holds a raw pointer, so it must end with an error once its store is gone, without using
// it.
TEST_F(LockedWriteTest, AStoreDroppedWhileItsSaveWaitsIsNotTouchedAgain)
{
    auto saving = save();
    ASSERT_EQ(clock.sleepers(), 1);
    // The only owner goes while the save sleeps.
    store.reset();
    holder.release();
    clock.advanceToNext();
    ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
    EXPECT_TRUE(error);
}

/// Runs `task` to its end, keeping what it threw.
template <typename T> QCoro::Task<void> awaitInto(QCoro::Task<T> task, bool &done, std::exception_ptr &error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

// While the application starts, the stores leave their file alone: the calls wait for the release,
// and a store gone by then fails them without being touched.
TEST(HeldOpeningTest, CallsWaitForTheReleaseAndFailOnceTheirStoreIsGone)
{
    // The same calls, once with the store kept and once with it dropped before release.
    struct Case {
        const char *name;
        bool dropped;
    };
    const Case cases[] = {
        { .name = "store kept", .dropped = false },
        { .name = "store dropped while waiting", .dropped = true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::StoreFile file;
        // While opening is held, a store does not create its file, and its calls wait.
        StoreOpening::shared().hold();
        auto store = file.open();
        EXPECT_FALSE(QFile::exists(file.container.filePath));

        bool fetched = false;
        bool saved = false;
        std::exception_ptr fetchError;
        std::exception_ptr saveError;
        auto fetching = awaitInto(store->fetch<Setting>(), fetched, fetchError);
        store->createEntity<Setting>()->setShortcutConnect(QStringLiteral("k"));
        auto saving = awaitInto(store->save(), saved, saveError);
        // Queued events run once, and both calls must still be waiting.
        QCoreApplication::processEvents();
        EXPECT_FALSE(fetched);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(QFile::exists(file.container.filePath));

        if (c.dropped)
            store.reset();
        // Release lets the waiting calls go on: they reach the file, or fail with StoreError when
        // their store is gone.
        StoreOpening::shared().release();
        ASSERT_TRUE(kxtest::spinUntil([&] { return fetched && saved; }));
        if (c.dropped) {
            EXPECT_THROW(std::rethrow_exception(fetchError), StoreError);
            EXPECT_THROW(std::rethrow_exception(saveError), StoreError);
            // A dropped store leaves no file content to check.
            continue;
        }
        EXPECT_FALSE(fetchError);
        EXPECT_FALSE(saveError);
        EXPECT_EQ(settingRow(file.container.filePath).value(QStringLiteral("shortcutConnect")), QStringLiteral("k"));
    }
}

// A file SQLite finds damaged is kept as it was, under a name of its own, and a fresh store takes its place.
TEST(StoreUnderFaultsTest, ADamagedFileIsKeptAsideAndAFreshStoreStarts)
{
    // Two kinds of damage: a file that is not a database at all, and a database with one damaged
    // page.
    struct Case {
        const char *name;
        std::function<void(const QString &path)> damage;
    };
    const Case cases[] = {
        { .name = "not a database",
            .damage =
                [](const QString &path) {
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    // The repeated text makes a file of 2 KiB that SQLite does not take for a
                    // database.
                    f.write(QByteArray("the user's words, not a database").repeated(64));
                } },
        { .name = "a damaged page",
            .damage =
                [](const QString &path) {
                    // The schema's page header right after the file header: SQLite reports the file malformed.
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    ASSERT_TRUE(f.seek(100));
                    // Offset 100 is right past SQLite's 100-byte file header.
                    f.write(QByteArray(24, '\xff'));
                } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::StoreFile file;
        const QString path = file.container.filePath;
        QStringList kept;
        QList<QByteArray> damaged;
        // Twice over: the second kept copy must not replace the first.
        for (int round = 0; round < 2; ++round) {
            seedSaveID(file);
            {
                Holder checkpoint(path);
                // Leaving WAL mode folds the WAL into the main file, so the damage below hits the
                // file that holds the data.
                checkpoint.run({ "PRAGMA journal_mode=DELETE" });
            }
            c.damage(path);
            damaged << contents(path);
            LocalDataNotice::shared().take();

            // The application's two stores over one file: the first keeps it aside, the second opens the fresh one.
            auto first = file.open();
            auto second = file.open();
            // Keeping the file aside raises one notice, and take() returns it and clears it.
            EXPECT_TRUE(LocalDataNotice::shared().take());
            // The first store ends up on the fresh file, without a load error.
            EXPECT_FALSE(first->loadError().has_value());
            EXPECT_TRUE(runTask(first->fetch<Setting>()).empty());
            EXPECT_TRUE(runTask(second->fetch<Setting>()).empty());
            first->createEntity<User>()->setId(QStringLiteral("member01"));
            runTask(first->save());
            // The second store sees the first one's save, so both work on the same fresh file.
            EXPECT_EQ(runTask(second->fetch<User>()).size(), 1u);
            EXPECT_EQ(modeOf(path), 0600u);
            EXPECT_FALSE(LocalDataNotice::shared().isPending());

            kept = keptCopies(path);
            // One more kept copy after each round: 1, then 2.
            ASSERT_EQ(kept.size(), round + 1);
        }
        const QString folder = QFileInfo(path).absolutePath();
        // Each copy holds the bytes it was found with.
        QList<QByteArray> found;
        // The copies are read back by name from the store's folder.
        for (const QString &name : kept)
            found << contents(QDir(folder).filePath(name));
        for (const QByteArray &bytes : damaged)
            EXPECT_TRUE(found.contains(bytes));
        // keptPath() names the file kept most recently, next to the store's file.
        EXPECT_EQ(LocalDataNotice::shared().keptPath().startsWith(path + QStringLiteral(".damaged-")), true);
    }
}

// A store that had the file open before it was found damaged follows the path to the fresh file: its later
// writes must not go into the kept copy, nor be lost with it.
TEST(StoreUnderFaultsTest, AStoreAlreadyOpenFollowsToTheFreshFile)
{
    // A store opened before the damage must write to the fresh file that takes the damaged file's
    // place.
    kxtest::StoreFile file;
    const QString path = file.container.filePath;
    seedSaveID(file);
    auto earlier = file.open();
    EXPECT_TRUE(storedSaveID(*earlier));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("not a database").repeated(64));
    }
    LocalDataNotice::shared().take();
    // The second open finds the damage, keeps the file aside and raises the notice.
    auto finder = file.open();
    EXPECT_TRUE(LocalDataNotice::shared().take());
    ASSERT_EQ(keptCopies(path).size(), 1);
    const QString kept = QFileInfo(path).absolutePath() + QLatin1Char('/') + keptCopies(path).front();
    const QByteArray keptBytes = contents(kept);

    earlier->createEntity<User>()->setId(QStringLiteral("member01"));
    // The earlier store's save lands where the finder reads, and the kept copy keeps its bytes.
    runTask(earlier->save());
    EXPECT_EQ(runTask(finder->fetch<User>()).size(), 1u);
    EXPECT_EQ(contents(kept), keptBytes);
    EXPECT_EQ(keptCopies(path).size(), 1);
    EXPECT_FALSE(LocalDataNotice::shared().isPending());
}

// The store's folder becomes 0700, the file and its WAL and SHM files 0600, and the parent folder
// keeps its mode.
TEST(StoreUnderFaultsTest, TheStoreFolderIsPrivateAndItsFilesAreTheUsersOnly)
{
    struct Case {
        const char *name;
        /// Whether an earlier version left the folder 0755 and the file 0644.
        bool leftOpen;
    };
    const Case cases[] = { { .name = "made now", .leftOpen = false },
        { .name = "left open by an earlier version", .leftOpen = true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString parent = dir.filePath(QStringLiteral("share"));
        ASSERT_TRUE(QDir().mkdir(parent));
        ::chmod(QFile::encodeName(parent).constData(), 0755);
        const QString folder = parent + QStringLiteral("/KELDRIX");
        const QString path = folder + QStringLiteral("/UserInfo.sqlite");
        // An earlier layout: folder 0755 and an empty file 0644, which the store must tighten
        // rather than keep.
        if (c.leftOpen) {
            ASSERT_TRUE(QDir().mkdir(folder));
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ::chmod(QFile::encodeName(path).constData(), 0644);
        }
        CoreDataStore store(PersistentContainer { .name = QStringLiteral("UserInfo"), .filePath = path }, false);
        store.createEntity<Setting>();
        runTask(store.save());
        EXPECT_EQ(modeOf(folder), 0700u);
        // Only the store's own folder changes; the parent stays 0755.
        EXPECT_EQ(modeOf(parent), 0755u);
        EXPECT_EQ(modeOf(path), 0600u);
        // The store keeps its connection, so the WAL files are there to see.
        EXPECT_EQ(modeOf(path + QStringLiteral("-wal")), 0600u);
        EXPECT_EQ(modeOf(path + QStringLiteral("-shm")), 0600u);
    }
}
