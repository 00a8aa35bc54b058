// The local store on a real SQLite file: units of work, the merge at save, and files it cannot use.
#include "app/store/CoreDataStore.h"

#include "app/store/Entities.h"
#include "app/store/StoreError.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::runTask;

namespace {

std::shared_ptr<Setting> theSetting(CoreDataStore &store)
{
    auto settings = runTask(store.fetch<Setting>());
    EXPECT_EQ(settings.size(), 1u);
    return settings.empty() ? nullptr : settings.front();
}

// Reads the row straight from the file, past every store.
QVariantMap settingRow(const QString &path)
{
    QVariantMap row;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(QStringLiteral("SELECT autoLogin, saveID, shortcutConnect FROM Setting"), db);
        if (query.next()) {
            row[QStringLiteral("autoLogin")] = query.value(0).toBool();
            row[QStringLiteral("saveID")] = query.value(1).toBool();
            row[QStringLiteral("shortcutConnect")] = query.value(2);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return row;
}

class CoreDataStoreTest : public ::testing::Test {
protected:
    kxtest::StoreFile file;

    void seedSetting()
    {
        auto store = file.open();
        store->createEntity<Setting>();
        runTask(store->save());
    }
};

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
    EXPECT_FALSE(seenByB->saveID());
    const auto seenFresh = theSetting(*file.open());
    EXPECT_TRUE(seenFresh->autoLogin());
    EXPECT_FALSE(seenFresh->saveID());

    // A still holds its own change and takes B's saved one on its next read.
    const auto seenByA = theSetting(*a);
    EXPECT_TRUE(seenByA->saveID());
    EXPECT_TRUE(seenByA->autoLogin());

    runTask(a->save());
    const QVariantMap row = settingRow(file.container.filePath);
    EXPECT_TRUE(row.value(QStringLiteral("saveID")).toBool());
    EXPECT_TRUE(row.value(QStringLiteral("autoLogin")).toBool());
}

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
    theSetting(*store);
    // SQLite counts every committed write in the file's header.
    auto changeCounter = [&] {
        QFile f(file.container.filePath);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.read(28).mid(24, 4);
    };
    const QByteArray before = changeCounter();
    EXPECT_FALSE(store->hasChanges());
    runTask(store->save());
    EXPECT_EQ(changeCounter(), before);
}

TEST_F(CoreDataStoreTest, FetchSortsIncludesPendingInsertsAndLeavesOutDeletions)
{
    auto store = file.open();
    EXPECT_TRUE(runTask(store->fetch<Service>()).empty());
    for (const char *subID : { "b2", "a1", "c3" })
        store->createEntity<Service>()->setSubID(QString::fromLatin1(subID));
    std::vector<SortDescriptor> sort { SortDescriptor { .key = QStringLiteral("subID") } };
    auto pending = runTask(store->fetch<Service>({}, sort));
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0]->subID(), QStringLiteral("a1"));
    EXPECT_EQ(pending[2]->subID(), QStringLiteral("c3"));

    runTask(store->save());
    runTask(store->deleteObject(pending[1]));
    auto other = file.open();
    auto saved = runTask(other->fetch<Service>({}, sort));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->subID(), QStringLiteral("a1"));
    EXPECT_EQ(saved[1]->subID(), QStringLiteral("c3"));

    runTask(other->deleteAll<Service>());
    EXPECT_TRUE(runTask(file.open()->fetch<Service>()).empty());
    EXPECT_NO_THROW(runTask(other->deleteAll<Service>()));
}

TEST_F(CoreDataStoreTest, ADeletionByAnotherStoreWinsOverUnsavedChanges)
{
    seedSetting();
    auto a = file.open();
    auto b = file.open();
    theSetting(*a)->setSaveID(true);
    runTask(b->deleteAll<Setting>());
    EXPECT_TRUE(runTask(a->fetch<Setting>()).empty());
    EXPECT_NO_THROW(runTask(a->save()));
    EXPECT_TRUE(runTask(file.open()->fetch<Setting>()).empty());
}

struct BadFileCase {
    const char *name;
    std::function<void(const QString &path)> prepare;
    // Named by its case, so a failure message shows which row it was.
    friend void PrintTo(const BadFileCase &c, std::ostream *os) { *os << c.name; }
};

class UnusableFileTest : public ::testing::TestWithParam<BadFileCase> { };

TEST_P(UnusableFileTest, IsReportedOnEveryCallAndNeverDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserInfo.sqlite"));
    GetParam().prepare(path);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    CoreDataStore store(PersistentContainer { .name = QStringLiteral("UserInfo"), .filePath = path }, false);
    EXPECT_TRUE(store.loadError().has_value());
    EXPECT_THROW(runTask(store.fetch<Setting>()), StoreError);
    store.createEntity<Setting>();
    EXPECT_THROW(runTask(store.save()), StoreError);
    EXPECT_THROW(runTask(store.deleteAll<User>()), StoreError);

    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFileTest,
    ::testing::Values(BadFileCase { "NotADatabase",
                          [](const QString &path) {
                              QFile f(path);
                              ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                              f.write(QByteArray("this is the user's file, not a database, and it stays").repeated(40));
                          } },
        BadFileCase { "NewerSchema",
            [](const QString &path) {
                {
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
                    db.setDatabaseName(path);
                    ASSERT_TRUE(db.open());
                    QSqlQuery(QStringLiteral("CREATE TABLE Future (x)"), db);
                    QSqlQuery(QStringLiteral("PRAGMA user_version = 7"), db);
                }
                QSqlDatabase::removeDatabase(QStringLiteral("newer"));
            } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CoreDataStoreLogTest, DebugLinesOnlyInDebugMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.sqlite"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("garbage").repeated(200));
    f.close();
    const PersistentContainer container { .name = QStringLiteral("UserInfo"), .filePath = path };

    testing::internal::CaptureStdout();
    {
        CoreDataStore quiet(container, false);
        EXPECT_THROW(runTask(quiet.fetch<User>()), StoreError);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string());

    testing::internal::CaptureStdout();
    {
        CoreDataStore loud(container, true);
        EXPECT_THROW(runTask(loud.fetch<User>()), StoreError);
    }
    const QStringList lines
        = QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[CoreDataStore] failed to load persistent stores: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[CoreDataStore] fetch error: "))) << lines[1].toStdString();
}

} // namespace
