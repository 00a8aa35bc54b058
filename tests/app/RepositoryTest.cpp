// The service, setting and user repositories on a real SQLite file.
#include "app/repository/ServiceRepositoryImpl.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/store/Entities.h"
#include "app/store/StoreError.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::runTask;

namespace {

// Builds a model with number 42, a fixed public IP, end date and billing pay type, connected; the
// last two arguments fill a registration date and a set flag that the round-trip test expects not
// to come back.
ServiceModel service(const QString &subID, const QString &type = QStringLiteral("dynamic"), bool ended = false)
{
    return ServiceModel(42, subID, type, QStringLiteral("203.0.113.5"), QStringLiteral("2027-01-31 23:59:59"),
        QStringLiteral("billing"), ServiceConnectType::connected, ended, QStringLiteral("2026-01-01 00:00:00"), true);
}

// Each test gets its own temporary file. The three repositories share one store over it, and
// file.open() makes further stores on the same file, so a test can check what actually reached
// disk. The members depend on declaration order: file before store, store before the repositories
// that take it.
class RepositoryTest : public ::testing::Test {
protected:
    kxtest::StoreFile file;
    std::shared_ptr<CoreDataStore> store = file.open();
    ServiceRepositoryImpl services { store };
    SettingRepositoryImpl settings { store };
    UserRepositoryImpl users { store };

    // Writes a raw Service row as another program version might have left it.
    void storeRawService(
        std::optional<QString> connectType, std::optional<QString> endedYn, std::optional<QString> serviceType)
    {
        // A second store writes the row directly through the entity, bypassing the repositories'
        // mapping. The fixture's store then has to read it back from the file.
        auto other = file.open();
        auto entity = other->createEntity<Service>();
        entity->setSubID(QStringLiteral("raw"));
        entity->setConnectType(connectType);
        entity->setServiceEndedYn(endedYn);
        entity->setServiceType(serviceType);
        runTask(other->save());
    }
};

TEST_F(RepositoryTest, ServiceRoundTripsWithoutRegistrationDateAndUnpaidFlag)
{
    // Two setService calls leave one row: the second replaces the first, so the read shows
    // "second" with its static type and ended flag.
    runTask(services.setService(service(QStringLiteral("first"))));
    runTask(services.setService(service(QStringLiteral("second"), QStringLiteral("static"), true)));
    const auto all = runTask(services.getServiceAll());
    ASSERT_EQ(all.size(), 1u);
    // The read goes through a new store on the same file, so it shows what was saved, not what the
    // first store holds in memory.
    const auto read = runTask(ServiceRepositoryImpl(file.open()).getService());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->subID, QStringLiteral("second"));
    EXPECT_EQ(read->no, 42);
    EXPECT_EQ(read->id(), 42);
    EXPECT_EQ(read->serviceType, VPNServiceType::staticVPN);
    EXPECT_EQ(read->payType, VPNServicePaymentType::billing);
    EXPECT_EQ(read->connectType, ServiceConnectType::connected);
    EXPECT_TRUE(read->isEndService);
    EXPECT_EQ(read->publicIP, QStringLiteral("203.0.113.5"));
    EXPECT_EQ(read->endDate, QStringLiteral("2027-01-31 23:59:59"));
    EXPECT_EQ(read->registDate, QString());
    EXPECT_FALSE(read->hasUnpaidOrder);
}

// One stored row and what it should read back as. A nullopt text leaves that attribute empty in
// the row.
struct StoredServiceCase {
    const char *name;
    std::optional<QString> connectType;
    std::optional<QString> endedYn;
    std::optional<QString> serviceType;
    ServiceConnectType expectedConnect;
    bool expectedEnded;
    std::optional<VPNServiceType> expectedType;
    // Named by its case, so a failure message shows which row it was.
    friend void PrintTo(const StoredServiceCase &c, std::ostream *os) { *os << c.name; }
};

class StoredServiceTest : public RepositoryTest, public ::testing::WithParamInterface<StoredServiceCase> { };

TEST_P(StoredServiceTest, ReadsBackAsTheRecordSays)
{
    const auto &c = GetParam();
    storeRawService(c.connectType, c.endedYn, c.serviceType);
    const auto read = runTask(services.getService());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->connectType, c.expectedConnect);
    EXPECT_EQ(read->isEndService, c.expectedEnded);
    EXPECT_EQ(read->serviceType, c.expectedType);
}

// Only the text "connected" reads as connected; a missing or other text reads as disconnected.
// Only "Y" marks an ended service, so "y" and a missing value read as not ended. "ticket" and a
// missing type both give no service type.
INSTANTIATE_TEST_SUITE_P(Rows, StoredServiceTest,
    ::testing::Values(StoredServiceCase { "Connected", "connected", "Y", "static", ServiceConnectType::connected, true,
                          VPNServiceType::staticVPN },
        StoredServiceCase { "NoConnectType", std::nullopt, "N", "dynamic", ServiceConnectType::disconnected, false,
            VPNServiceType::dynamicVPN },
        StoredServiceCase {
            "OtherConnectText", "linked", "y", std::nullopt, ServiceConnectType::disconnected, false, std::nullopt },
        StoredServiceCase { "TicketIsNoType", "disconnected", std::nullopt, "ticket", ServiceConnectType::disconnected,
            false, std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

// 1 << 40 is 1099511627776, beyond the stored attribute's 32-bit range. It reads back as
// 2147483647, the qint32 maximum, rather than wrapping.
TEST_F(RepositoryTest, ServiceNumberOutsideTheAttributeRangeIsKeptAtItsEdge)
{
    ServiceModel big = service(QStringLiteral("big"));
    big.no = qint64(1) << 40;
    runTask(services.setService(big));
    EXPECT_EQ(runTask(services.getService())->no, std::numeric_limits<qint32>::max());
}

// On an empty file every getter gives an empty or false result. Deleting a shortcut that was never
// set creates no Setting record.
TEST_F(RepositoryTest, EmptyStoreReadsAsNothing)
{
    EXPECT_FALSE(runTask(services.getService()));
    EXPECT_TRUE(runTask(services.getServiceAll()).empty());
    EXPECT_FALSE(runTask(settings.getAutoLogin()));
    EXPECT_FALSE(runTask(settings.getSaveID()));
    EXPECT_FALSE(runTask(settings.getShortcutConnect()));
    EXPECT_FALSE(runTask(settings.getShortcutDisconnect()));
    EXPECT_FALSE(runTask(users.getUserID()));
    EXPECT_FALSE(runTask(users.getUserMemberType()));
    runTask(settings.deleteShortcutConnect());
    EXPECT_TRUE(runTask(store->fetch<Setting>()).empty());
}

// All setters write one Setting record. Setting saveID leaves autoLogin false until it is set on
// its own.
TEST_F(RepositoryTest, SettersShareOneRecord)
{
    runTask(settings.setSaveID(true));
    EXPECT_FALSE(runTask(settings.getAutoLogin()));
    runTask(settings.setAutoLogin(true));
    runTask(settings.setShortcutConnect(QStringLiteral("K")));
    EXPECT_EQ(runTask(store->fetch<Setting>()).size(), 1u);
    SettingRepositoryImpl fresh(file.open());
    EXPECT_TRUE(runTask(fresh.getSaveID()));
    EXPECT_TRUE(runTask(fresh.getAutoLogin()));
    EXPECT_EQ(runTask(fresh.getShortcutConnect()), QStringLiteral("K"));
}

// The delete changes only this store's record until the store is next saved. A second store on the
// file still reads "d".
TEST_F(RepositoryTest, ClearedShortcutWaitsForTheNextSaveOfItsStore)
{
    runTask(settings.setShortcutDisconnect(QStringLiteral("d")));
    runTask(settings.deleteShortcutDisconnect());
    EXPECT_FALSE(runTask(settings.getShortcutDisconnect()));
    SettingRepositoryImpl other(file.open());
    EXPECT_EQ(runTask(other.getShortcutDisconnect()), QStringLiteral("d"));

    // Saving an unrelated setting also writes the cleared shortcut. Afterwards even the older
    // second store reads nothing, so its getter reads the file again on each call.
    runTask(settings.setAutoLogin(true));
    EXPECT_FALSE(runTask(SettingRepositoryImpl(file.open()).getShortcutDisconnect()));
    EXPECT_FALSE(runTask(other.getShortcutDisconnect()));
}

TEST_F(RepositoryTest, UserIsReplacedAndDeleted)
{
    // setUserInfo keeps a single User record and replaces its values. A nullopt member type reads
    // back as none.
    runTask(users.setUserInfo(QStringLiteral("alice1"), QStringLiteral("main")));
    runTask(users.setUserInfo(QStringLiteral("bob22"), std::nullopt));
    EXPECT_EQ(runTask(store->fetch<User>()).size(), 1u);
    EXPECT_EQ(runTask(users.getUserID()), QStringLiteral("bob22"));
    EXPECT_FALSE(runTask(users.getUserMemberType()));
    runTask(users.deleteUser());
    EXPECT_FALSE(runTask(UserRepositoryImpl(file.open()).getUserID()));
}

TEST(RepositoryFailureTest, StoreErrorsReachTheCaller)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserInfo.sqlite"));
    // A folder in the file's place: SQLite cannot open it, at start or at any call.
    ASSERT_TRUE(QDir().mkdir(path));
    // Building the store over the folder does not throw. The failure reaches each repository call
    // as a StoreError, on reads and writes alike.
    auto store = std::make_shared<CoreDataStore>(PersistentContainer { .name = "UserInfo", .filePath = path }, false);
    EXPECT_THROW(runTask(ServiceRepositoryImpl(store).setService(service(QStringLiteral("x")))), StoreError);
    EXPECT_THROW(runTask(SettingRepositoryImpl(store).getSaveID()), StoreError);
    EXPECT_THROW(runTask(SettingRepositoryImpl(store).setAutoLogin(true)), StoreError);
    EXPECT_THROW(runTask(UserRepositoryImpl(store).getUserID()), StoreError);
}

} // namespace
