// AppManager as the token storage, and the account, login, setting, splash, update,
// find-user and order use cases against the fake web API.
#include "api/models/service/ServiceModel.h"
#include "app/order/OrderRepository.h"
#include "app/order/StoreRepository.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "app/update/UpdateRepositoryImpl.h"
#include "app/usecase/AccountUseCase.h"
#include "app/usecase/FindUserUseCase.h"
#include "app/usecase/LoginUseCase.h"
#include "app/usecase/SettingUseCase.h"
#include "app/usecase/UpdateUseCase.h"
#include "app/utility/Utility.h"
#include "platform/keychain/KeychainWorker.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "tests/app/AppFixture.h"
#include "tunnel/storage/KeychainStorage.h"
#include "vpn/crypto/CryptionManager.h"

#include <QDir>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::Reply;
using kxtest::Route;
using kxtest::runTask;

namespace {

const QByteArray codeMessageOK = R"({"status":true,"data":{"code":"0","message":"ok"}})";

class UseCaseTest : public kxtest::AppFixture {
protected:
    LoginUseCase login() { return LoginUseCase(api, manager->userRepository(), manager->settingRepository()); }

    void answerLogin(const QString &memberType)
    {
        s_api->setRoutes(
            { Route::on("POST", "/api/login")
                    .reply(200, codeMessageOK,
                        { { "Authorization", "A1" }, { "QOVA-RT", "R1" }, { "Member-Type", memberType } }) });
    }
};

// The refresh token is read from the keychain before the API is set up with it. The access token
// is only ever kept in memory, and saving an absent or empty refresh token leaves the stored one
// alone.
TEST_F(UseCaseTest, StartUpReadsTheStoredTokenAndKeepsTheAccessTokenInMemoryOnly)
{
    keychain->setToken(QStringLiteral("R0"));
    const auto stored = runTask(manager->loadRefreshToken());
    ASSERT_EQ(stored, QStringLiteral("R0"));
    // The API starts with the stored refresh token and no access token, so the manager holds only
    // the refresh token.
    api.initialize(s_api->baseURL().toString(), std::nullopt, stored, *s_session, OSPlatform::macOS, false, *manager);
    EXPECT_FALSE(manager->getAccessToken());
    EXPECT_EQ(manager->getRefreshToken(), QStringLiteral("R0"));

    // Neither an absent nor an empty token replaces the stored one. After the queued writes are
    // flushed, the keychain still reads R0.
    manager->saveRefreshToken(std::nullopt);
    manager->saveRefreshToken(QString());
    // Waits for the queued keychain work, so the read below sees its effect.
    runTask(manager->flushKeychain());
    EXPECT_EQ(keychain->getToken(), QStringLiteral("R0"));

    manager->saveRefreshToken(QStringLiteral("R1"));
    // Answered at once, while the keychain write is still on its way.
    EXPECT_EQ(manager->getRefreshToken(), QStringLiteral("R1"));
    runTask(manager->flushKeychain());
    EXPECT_EQ(keychain->getToken(), QStringLiteral("R1"));

    // The access token reaches the API object at once, and saving nothing clears the manager's
    // copy as well.
    manager->saveAccessToken(QStringLiteral("A1"));
    EXPECT_EQ(api.accessToken(), QStringLiteral("A1"));
    manager->saveAccessToken(std::nullopt);
    EXPECT_FALSE(manager->getAccessToken());
}

// The Secret Service of the session, except that every request waits until the test lets it through.
class SilentKeychain : public keychain::Keychain {
public:
    // A QSemaphore starts with zero permits, so every gated call blocks its caller until the test
    // releases permits.
    QSemaphore gate;
    // The session keyring that each call passes through to once the gate lets it go.
    keychain::SecretServiceKeychain real;

    keychain::KeychainStatus add(const keychain::KeychainAttributes &a, const QByteArray &v, QByteArray *r) override
    {
        gate.acquire();
        return real.add(a, v, r);
    }
    keychain::KeychainStatus save(const keychain::KeychainAttributes &a, const QByteArray &v) override
    {
        gate.acquire();
        return real.save(a, v);
    }
    keychain::KeychainStatus remove(const keychain::KeychainAttributes &q) override
    {
        gate.acquire();
        return real.remove(q);
    }
    keychain::KeychainStatus find(const keychain::KeychainAttributes &q, keychain::KeychainItem *i) override
    {
        gate.acquire();
        return real.find(q, i);
    }
    // Lookups by reference skip the gate and pass straight through.
    keychain::KeychainStatus findByReference(const QByteArray &r, keychain::KeychainItem *i) override
    {
        return real.findByReference(r, i);
    }
};

// Sets the flag only when the token load has finished, so the test can watch for completion
// without awaiting the load.
QCoro::Task<void> loadInto(AppManager &manager, bool &loaded)
{
    co_await manager.loadRefreshToken();
    loaded = true;
}

// While every keyring call is blocked, saving and reading the refresh token still answer at once
// and timer ticks keep arriving. The load completes only after the gate opens.
TEST_F(UseCaseTest, ASilentKeychainNeverHoldsUpTheEventLoop)
{
    SilentKeychain silent;
    // A manager of its own over the gated keychain, so the fixture's manager is not involved.
    AppManager slow(file.container, std::make_shared<KeyChainRepositoryImpl>(silent), api, vpn);

    // The save queues a keychain write that blocks on the gate, yet the read right after it
    // already returns the new value.
    slow.saveRefreshToken(QStringLiteral("R9"));
    EXPECT_EQ(slow.getRefreshToken(), QStringLiteral("R9"));
    bool loaded = false;
    // A QCoro task starts eagerly, so the load is already running and suspended on the blocked
    // keychain read; it is kept, not awaited.
    auto load = loadInto(slow, loaded);
    int ticks = 0;
    // A 1 ms timer whose ticks can only be counted if the event loop keeps turning while the
    // keychain calls wait.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    EXPECT_TRUE(kxtest::spinUntil([&] { return ticks >= 5; }, std::chrono::seconds(5)));
    // The gate is still shut, so the load cannot have finished.
    EXPECT_FALSE(loaded);

    // Gives enough permits for every pending and later gated call in this test.
    silent.gate.release(1000);
    EXPECT_TRUE(kxtest::spinUntil([&] { return loaded; }));
    // Waits for the queued write of R9 before the keyring is read directly.
    runTask(slow.flushKeychain());
    // Read afresh from the keyring, not from any memory of it.
    EXPECT_EQ(KeyChainRepositoryImpl(silent.real).getToken(), QStringLiteral("R9"));
}

// The Secret Service of the session, counting the requests that reach it on the event loop's thread.
class WatchedKeychain : public keychain::Keychain {
public:
    keychain::SecretServiceKeychain real;
    // Atomic because the watched calls may come from a thread other than the one that reads the
    // count.
    std::atomic<int> onEventLoop = 0;

    keychain::KeychainStatus add(const keychain::KeychainAttributes &a, const QByteArray &v, QByteArray *r) override
    {
        watch();
        return real.add(a, v, r);
    }
    keychain::KeychainStatus save(const keychain::KeychainAttributes &a, const QByteArray &v) override
    {
        watch();
        return real.save(a, v);
    }
    keychain::KeychainStatus remove(const keychain::KeychainAttributes &q) override
    {
        watch();
        return real.remove(q);
    }
    keychain::KeychainStatus find(const keychain::KeychainAttributes &q, keychain::KeychainItem *i) override
    {
        watch();
        return real.find(q, i);
    }
    keychain::KeychainStatus findByReference(const QByteArray &r, keychain::KeychainItem *i) override
    {
        watch();
        return real.findByReference(r, i);
    }

private:
    // Counts only calls made on the application's main thread, where the event loop runs; calls
    // from any other thread are not counted.
    void watch()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onEventLoop;
    }
};

// Every token the client asks for is answered from memory and the token file: the keyring is read once on
// its own thread, and what changes goes back to it there, the extension's renewal included.
TEST_F(UseCaseTest, TheTokenIsServedWithoutAskingTheKeyringOnTheEventLoop)
{
    // Seeds the session keyring with R0 and a fresh key, then has the fixture write the token file
    // with that key.
    const SymmetricKey key = CryptionManager::generateKey();
    keychain->setToken(QStringLiteral("R0"));
    keychain->setCryptionKey(key);
    keychain->setTokenFile();
    WatchedKeychain watched;
    AppManager app(file.container, std::make_shared<KeyChainRepositoryImpl>(watched), api, vpn);
    // The app reads the keyring through its own watched keychain, and the load answers the seeded
    // R0.
    EXPECT_EQ(runTask(app.loadRefreshToken()), QStringLiteral("R0"));
    EXPECT_EQ(app.getRefreshToken(), QStringLiteral("R0"));

    // A separate storage with the same key and token directory writes R1 into the token file, the
    // way the extension saves a renewed token.
    KeychainStorage extension;
    extension.initialize(QStringLiteral("KELDRIX"), bundleID, key.bytes(), false);
    extension.setBaseDirectory(tokenBase.path());
    extension.saveRefreshToken(QStringLiteral("R1"));
    // Repeated reads must keep answering the file's R1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.getRefreshToken(), QStringLiteral("R1"));
    app.saveRefreshToken(QStringLiteral("R2"));
    EXPECT_EQ(app.getRefreshToken(), QStringLiteral("R2"));
    // The flush must not change what is served: R2 is still the answer after the write has reached
    // the keyring.
    runTask(app.flushKeychain());
    EXPECT_EQ(app.getRefreshToken(), QStringLiteral("R2"));

    // None of the keyring calls above, whether reads or writes, ran on the main thread.
    EXPECT_EQ(watched.onEventLoop, 0);
    // Read afresh from the keyring, not from any memory of it.
    EXPECT_EQ(KeyChainRepositoryImpl(watched.real).getToken(), QStringLiteral("R2"));
}

// The worker's first job blocks on a semaphore nobody releases yet. Destroying the worker must
// still return, or the test would hang here.
TEST(KeychainWorkerTest, AStuckCallDoesNotHoldUpGoingAway)
{
    // Shared with the calls: they run on after the worker has let them go.
    auto gate = std::make_shared<QSemaphore>();
    // Shared for the same reason as the gate: the second job may outlive the worker.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        keychain::KeychainWorker worker;
        worker.submit([gate] { gate->acquire(); });
        worker.submit([ran] { *ran = true; });
    }
    // The job queued behind the stuck one had not run by the time the worker was gone.
    EXPECT_FALSE(*ran);
    // Lets the stuck job finish. Its own copy of the shared pointer keeps the semaphore alive
    // after this scope ends.
    gate->release();
}

// A successful login puts A1 in memory, writes R1 to the keychain once flushed, and records the
// member type and the user ID.
TEST_F(UseCaseTest, LoginKeepsTheTokensAndTheUser)
{
    answerLogin(QStringLiteral("main"));
    EXPECT_TRUE(runTask(login().login(QStringLiteral("alice1"), QStringLiteral("pw"))));
    EXPECT_EQ(manager->getAccessToken(), QStringLiteral("A1"));
    runTask(manager->flushKeychain());
    EXPECT_EQ(keychain->getToken(), QStringLiteral("R1"));
    EXPECT_EQ(runTask(manager->userRepository()->getUserMemberType()), QStringLiteral("main"));
    EXPECT_EQ(runTask(login().fetchID()), QStringLiteral("alice1"));
}

// A 401 answer makes login throw and saves nothing. fetchID then answers an empty string, while
// fetchMemberID answers nothing.
TEST_F(UseCaseTest, AFailedLoginSavesNothing)
{
    s_api->setRoutes({ Route::on("POST", "/api/login").reply(401, R"({"code":"E401","message":"bad"})") });
    EXPECT_ANY_THROW(runTask(login().login(QStringLiteral("alice1"), QStringLiteral("wrong"))));
    EXPECT_FALSE(runTask(manager->userRepository()->getUserID()));
    EXPECT_FALSE(manager->getAccessToken());
    EXPECT_EQ(runTask(login().fetchID()), QString());
    EXPECT_FALSE(runTask(login().fetchMemberID()));
}

// Both login options read back as written. The member ID is taken from the mberId field of the
// member endpoint.
TEST_F(UseCaseTest, LoginOptionsRoundTrip)
{
    runTask(login().setSettings(true, false));
    EXPECT_EQ(runTask(login().fetchSettings()), std::make_pair(true, false));
    s_api->setRoutes({ Route::on("GET", "/api/v1/member").reply(200, R"({"status":true,"data":{"mberId":"m1"}})") });
    EXPECT_EQ(runTask(login().fetchMemberID()), QStringLiteral("m1"));
}

// One row of the member-type table: the stored type (or none) and the type and tab the state must
// end with.
struct MemberCase {
    const char *name;
    // When absent, no user info is written at all. An empty string, by contrast, is written.
    std::optional<QString> stored;
    MemberType expectedType;
    Tab expectedTab;
    // Named by its case, so a failure message shows which row it was.
    friend void PrintTo(const MemberCase &c, std::ostream *os) { *os << c.name; }
};

class MemberTypeTest : public UseCaseTest, public ::testing::WithParamInterface<MemberCase> { };

// The state starts on the setting tab. Updating the member type moves sub accounts to the VPN tab
// and leaves the other types where they are.
TEST_P(MemberTypeTest, ReachesTheStateAndSubAccountsLandOnTheVPNTab)
{
    const auto &c = GetParam();
    if (c.stored)
        runTask(manager->userRepository()->setUserInfo(QStringLiteral("u1"), *c.stored));
    auto store = file.open();
    // A state over its own handle to the same store, so it sees what the manager's repository
    // wrote.
    AppState state(std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store));
    state.setCurrentTab(Tab::setting);
    runTask(manager->updateMemberType(state));
    EXPECT_EQ(state.userMemberType(), c.expectedType);
    EXPECT_EQ(state.currentTab(), c.expectedTab);
}

// Absent and empty stored types both count as sub. The match is case-sensitive, so "Main" reads as
// unknown and, like main, stays on the setting tab.
INSTANTIATE_TEST_SUITE_P(Types, MemberTypeTest,
    ::testing::Values(MemberCase { "Sub", QStringLiteral("sub"), MemberType::sub, Tab::vpn },
        MemberCase { "NoneStored", std::nullopt, MemberType::sub, Tab::vpn },
        MemberCase { "EmptyStored", QString(), MemberType::sub, Tab::vpn },
        MemberCase { "Main", QStringLiteral("main"), MemberType::main, Tab::setting },
        MemberCase { "UnknownSpelling", QStringLiteral("Main"), MemberType::unknown, Tab::setting }),
    [](const auto &info) { return std::string(info.param.name); });

// saveID is the setting written before logout; userKept is whether a user ID must remain
// afterwards.
struct LogoutCase {
    const char *name;
    bool saveID;
    bool userKept;
    // Named by its case, so a failure message shows which row it was.
    friend void PrintTo(const LogoutCase &c, std::ostream *os) { *os << c.name; }
};

class LogoutTest : public UseCaseTest, public ::testing::WithParamInterface<LogoutCase> { };

// Logout disconnects the VPN once and clears both tokens from the API and the keychain. It leaves
// the token file in place and keeps the user ID only when save-ID is on.
TEST_P(LogoutTest, ForgetsTheTokensAndTheUserUnlessSaveIDIsSet)
{
    answerLogin(QStringLiteral("main"));
    runTask(login().login(QStringLiteral("alice1"), QStringLiteral("pw")));
    runTask(manager->settingRepository()->setSaveID(GetParam().saveID));
    // Flushes the login's keychain write first, so the later read reflects the logout's clear.
    runTask(manager->flushKeychain());
    // A token file from an earlier connection stays where it is.
    keychain->setCryptionKey(CryptionManager::generateKey());
    keychain->setTokenFile();
    ASSERT_TRUE(QFileInfo::exists(tokenPath()));

    runTask(manager->accountUseCase().logout());
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_FALSE(api.accessToken());
    EXPECT_FALSE(api.refreshToken());
    EXPECT_FALSE(keychain->getToken());
    EXPECT_TRUE(QFileInfo::exists(tokenPath()));
    EXPECT_EQ(runTask(manager->userRepository()->getUserID()).has_value(), GetParam().userKept);
}

// One row with save-ID on and one with it off.
INSTANTIATE_TEST_SUITE_P(SaveID, LogoutTest,
    ::testing::Values(LogoutCase { "On", true, true }, LogoutCase { "Off", false, false }),
    [](const auto &info) { return std::string(info.param.name); });

// A renewal asked for before a logout and answered after it: the answer's tokens would log the user in
// again at the next start.
TEST_F(UseCaseTest, ARenewalAnsweredAfterLogoutLeavesNoTokenBehind)
{
    answerLogin(QStringLiteral("main"));
    ASSERT_TRUE(runTask(login().login(QStringLiteral("alice1"), QStringLiteral("pw"))));
    runTask(manager->flushKeychain());
    const QString path = QStringLiteral("/api/v2/app/service/S1");
    // Requests to the path that do not carry refresh token R1 get 401. The one that carries R1 is
    // answered with tokens A2 and R2.
    s_api->setRoutes({ Route::on("GET", path)
                           .whenHeader("QOVA-RT", QStringLiteral("R1"))
                           .reply(200, "{}", { { "Authorization", "A2" }, { "QOVA-RT", "R2" } }, 400),
        Route::on("GET", path).reply(401) });

    auto detail = api.requestVPNDetail(QStringLiteral("S1"), APIVersion::v2);
    // Two requests on the path mean the one carrying R1 has been sent. The logout that follows
    // therefore comes before its answer.
    ASSERT_TRUE(kxtest::spinUntil([&] { return count("GET", path) == 2; })) << "the renewal is on its way";
    runTask(manager->accountUseCase().logout());
    // The detail request fails instead of completing with the renewed tokens.
    EXPECT_ANY_THROW(runTask(std::move(detail)));
    runTask(manager->flushKeychain());

    // Neither R2 nor A2 survives the late answer.
    EXPECT_FALSE(manager->getRefreshToken());
    EXPECT_FALSE(api.accessToken());
    // Read afresh from the keyring, not from any memory of it.
    EXPECT_FALSE(KeyChainRepositoryImpl(keychain::Keychain::shared()).getToken());
}

// The setting use case and the splash use case write and read one shared store.
TEST_F(UseCaseTest, SettingShortcutsStoreGivenKeysAndClearMissingOnes)
{
    SettingUseCase settings(manager->userRepository(), manager->settingRepository());
    runTask(settings.setShortcut(QStringLiteral("c"), QStringLiteral("x")));
    // Passing no connect key clears the stored one in the same call that saves the disconnect key.
    runTask(settings.setShortcut(std::nullopt, QStringLiteral("d")));
    const auto keys = runTask(settings.fetchShortcut());
    EXPECT_FALSE(keys.first);
    EXPECT_EQ(keys.second, QStringLiteral("d"));
    // The clear went out with the save of the disconnect key.
    EXPECT_FALSE(runTask(SettingRepositoryImpl(file.open()).getShortcutConnect()));

    // Absent values leave a setting unchanged. After true/true, then nothing, then only the second
    // set to false, the pair reads true/false.
    runTask(settings.setSettings(true, true));
    runTask(settings.setSettings(std::nullopt, std::nullopt));
    runTask(settings.setSettings(std::nullopt, false));
    EXPECT_EQ(runTask(settings.fetchSettings()), std::make_pair(true, false));

    // The splash use case reads the settings written just above, alongside its own shortcut pair.
    SplashUseCase splash(manager->settingRepository());
    runTask(splash.setShortcut(QStringLiteral("k"), QStringLiteral("l")));
    EXPECT_EQ(
        runTask(splash.fetchShortcut()), std::make_pair(std::optional<QString>("k"), std::optional<QString>("l")));
    EXPECT_EQ(runTask(splash.fetchSettings()), std::make_pair(true, false));
}

// On a store that cannot be opened, settings writes are swallowed, while the shortcut write and
// the settings read throw.
TEST_F(UseCaseTest, SettingWritesOnABrokenStoreAreDropped)
{
    QTemporaryDir dir;
    // A folder in the file's place: the store cannot open it at any call.
    const QString broken = dir.filePath(QStringLiteral("UserInfo.sqlite"));
    ASSERT_TRUE(QDir().mkdir(broken));
    auto store = std::make_shared<CoreDataStore>(PersistentContainer { "UserInfo", broken }, false);
    auto settings = std::make_shared<SettingRepositoryImpl>(store);
    // No user repository is given; setSettings must work with the setting repository alone.
    EXPECT_NO_THROW(runTask(SettingUseCase(nullptr, settings).setSettings(true, true)));
    EXPECT_NO_THROW(runTask(SplashUseCase(settings).setSettings(true, std::nullopt)));
    EXPECT_ANY_THROW(runTask(SettingUseCase(nullptr, settings).setShortcut(QStringLiteral("a"), std::nullopt)));
    EXPECT_ANY_THROW(runTask(SplashUseCase(settings).fetchSettings()));
}

// --- update ---------------------------------------------------------------------------------------------------------

class UpdateTest : public UseCaseTest {
protected:
    // Every URL handed to the opener during a test, in order.
    QList<QUrl> opened;
    // Shares the fixture's session, so its requests reach the fake server.
    std::shared_ptr<UpdateRepositoryImpl> repository = std::make_shared<UpdateRepositoryImpl>(*s_session);

    // Swaps in an opener that records each URL and reports success, so pages are captured instead
    // of opened. TearDown puts back an opener that refuses.
    void SetUp() override
    {
        UseCaseTest::SetUp();
        setURLOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        setURLOpener([](const QUrl &) { return false; });
        UseCaseTest::TearDown();
    }
    // The feed on the fake server's base address, which the next test contrasts with a plain-http
    // address.
    QString feed() const { return s_api->baseURL().toString() + QStringLiteral("/feed/appcast.xml"); }
    // Routes the version endpoint to report the given version and feed path. The feed lists 1.10
    // before 1.9, each with a release page, and only 1.10 has an archive enclosure.
    void publish(const QString &version, const QString &filePath)
    {
        const QString body
            = QStringLiteral(R"({"status":true,"data":{"platform":"mac","version":"%1","filePath":"%2"}})")
                  .arg(version, filePath);
        const QByteArray appcast = R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><sparkle:shortVersionString>1.10</sparkle:shortVersionString><link>https://www.example.com/release/1.10</link>
<enclosure url="https://www.example.com/KELDRIX-1.10.tar.gz"/></item>
<item><sparkle:shortVersionString>1.9</sparkle:shortVersionString><link>https://www.example.com/release/1.9</link></item>
</channel></rss>)";
        s_api->setRoutes({ Route::on("GET", "/api/v1/config/version/mac").reply(200, body.toUtf8()),
            Route::on("GET", "/feed/appcast.xml").reply(200, appcast, { { "Content-Type", "application/xml" } }) });
    }
};

// check() sees the published 1.10 and records the feed. update() then opens only the 1.10 release
// page and never fetches the archive.
TEST_F(UpdateTest, ANewerPublishedVersionOpensTheNewestReleasePageAndDownloadsNothing)
{
    UpdateUseCase update(repository, api);
    // Before any check there is nothing to act on, so update() sends no request.
    runTask(update.update());
    EXPECT_EQ(s_api->requestCount(), 0);

    publish(QStringLiteral("1.10"), feed());
    EXPECT_TRUE(runTask(update.check()));
    ASSERT_TRUE(update.info());
    EXPECT_EQ(update.info()->filePath, feed());

    QList<UpdateCheckResult> results;
    // checkFinished may arrive after update() returns, so results collects it and the test spins
    // until it arrives.
    QObject::connect(
        &repository->updater(), &Updater::checkFinished, [&](const UpdateCheckResult &result) { results << result; });
    runTask(update.update());
    ASSERT_TRUE(kxtest::spinUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results.front().outcome, UpdateCheckResult::Outcome::pageOpened);
    EXPECT_EQ(opened, QList<QUrl>({ QUrl(QStringLiteral("https://www.example.com/release/1.10")) }));
    EXPECT_EQ(repository->appcastURL(), feed());
    // No request path ends in the archive's extension.
    for (const auto &request : s_api->requests())
        EXPECT_FALSE(request.path.endsWith(QStringLiteral(".tar.gz")));
}

// A plain-http feed path is refused before any request, so no appcast URL is stored and no page
// opens.
TEST_F(UpdateTest, AFeedAddressThatIsNotHttpsIsNeverFetched)
{
    UpdateUseCase update(repository, api);
    publish(QStringLiteral("2.0"), QStringLiteral("http://localhost:%1/feed/appcast.xml").arg(s_api->port()));
    EXPECT_TRUE(runTask(update.check()));
    // Clears the check's requests, so the count covers only update().
    s_api->clearLog();
    runTask(update.update());
    // Processes pending events once, so any queued fetch would appear in the log.
    QCoreApplication::processEvents();
    EXPECT_FALSE(repository->appcastURL());
    EXPECT_EQ(s_api->requestCount(), 0);
    EXPECT_TRUE(opened.isEmpty());
}

// A version that is not newer, an unreachable server, a server error and a missing app version all
// answer false. A failed check keeps the last record.
TEST_F(UpdateTest, NoNetworkAnswersNoUpdateAndKeepsTheLastRecord)
{
    UpdateUseCase update(repository, api);
    publish(QStringLiteral("1.1"), feed());
    // 1.1 is not taken as an update, yet info() still records it.
    EXPECT_FALSE(runTask(update.check()));
    ASSERT_TRUE(update.info());

    // An API aimed at port 1 on the loopback address, where no connection can be made.
    APIManager offline;
    offline.initialize(QStringLiteral("https://127.0.0.1:1"), std::nullopt, std::nullopt, *s_session, OSPlatform::macOS,
        false, *manager);
    UpdateUseCase unreachable(repository, offline);
    EXPECT_FALSE(runTask(unreachable.check()));
    // This use case never had a successful check, so it has no record to keep.
    EXPECT_FALSE(unreachable.info());

    // Every route now answers 500, and the 1.1 record from the earlier check survives.
    s_api->setRoutes({}, Reply { 500, R"({"code":"E500","message":"down"})" });
    EXPECT_FALSE(runTask(update.check()));
    EXPECT_EQ(update.info()->version, QStringLiteral("1.1"));

    // With no application version set, check gives up before sending anything.
    QCoreApplication::setApplicationVersion(QString());
    s_api->clearLog();
    EXPECT_FALSE(runTask(update.check()));
    EXPECT_EQ(s_api->requestCount(), 0);
}

// --- find user and order --------------------------------------------------------------------------------------------

TEST_F(UseCaseTest, FindUserAsksForOneEntryAndAnswersPageOne)
{
    FindUserUseCase find(api);
    s_api->setRoutes(
        { Route::on("GET", "/api/v1/user/find-ids")
                .reply(200, R"({"status":true,"data":[],"pagination":{"totalElements":0,"totalPages":0}})") });
    // findID asks for page 1 with a single entry, and an empty list answers nothing.
    EXPECT_FALSE(runTask(find.findID(QStringLiteral("홍길동"), QStringLiteral("01012345678"))));
    const auto sent = s_api->requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(QUrlQuery(sent[0].query).queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(QUrlQuery(sent[0].query).queryItemValue(QStringLiteral("size")), QStringLiteral("1"));

    s_api->clearLog();
    s_api->setRoutes({ Route::on("GET", "/api/v1/user/find-ids")
                           .reply(200, R"({"status":true,"data":[{"mberId":"a1"},{"mberId":"b2"}],
                                           "pagination":{"totalElements":12,"totalPages":6}})") });
    // Page 3 is sent as asked. The answer nonetheless reads page 1, takes totalCount 12 and leaves
    // totalPage empty although the server reported 6.
    PageModel asked;
    asked.page = 3;
    const auto [page, list] = runTask(find.findIDs(QStringLiteral("홍길동"), QStringLiteral("010"), asked, 2));
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.totalCount, 12);
    EXPECT_FALSE(page.totalPage);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(QUrlQuery(s_api->requests()[0].query).queryItemValue(QStringLiteral("page")), QStringLiteral("3"));

    // A server error on issuing a password throws.
    s_api->setRoutes({ Route::on("POST", "/api/v1/user/issue-password").reply(500) });
    EXPECT_ANY_THROW(
        runTask(find.findPassword(QStringLiteral("a1"), QStringLiteral("홍길동"), QStringLiteral("a@b.c"))));
}

TEST_F(UseCaseTest, OrderTokenLoopEndsAtTheFirstFreeTokenOrAfterAFewRounds)
{
    OrderRepositoryImpl orders(api);
    // An empty path matches any GET, and the replies are used in order: taken, taken, then free.
    s_api->setRoutes({ Route::on("GET", QString())
                           .reply(200, R"({"status":true})")
                           .reply(200, R"({"status":true})")
                           .reply(200, R"({"status":false})") });
    // Each round makes a UUID and asks whether it exists. The third answer says it does not, so
    // that token is returned after three requests.
    const auto token = runTask(orders.makeAppAccountToken());
    ASSERT_TRUE(token);
    const auto sent = s_api->requests();
    ASSERT_EQ(sent.size(), 3);
    // The check names the token in upper case without braces.
    EXPECT_EQ(sent[2].path,
        QStringLiteral("/api/v1/appstore/ord/%1/exists").arg(token->toString(QUuid::WithoutBraces).toUpper()));

    s_api->clearLog();
    // When every token is reported taken, the loop stops after maxTokenRounds requests with
    // duplicateAppAccountToken.
    s_api->setRoutes({}, Reply { 200, R"({"status":true})" });
    try {
        runTask(orders.makeAppAccountToken());
        ADD_FAILURE() << "an always-taken token must end the loop";
    } catch (const StoreOrderError &error) {
        EXPECT_EQ(error.errorCase(), StoreOrderError::Case::duplicateAppAccountToken);
    }
    EXPECT_EQ(s_api->requestCount(), OrderRepositoryImpl::maxTokenRounds);

    // A server error is thrown rather than counted as a taken token.
    s_api->setRoutes({}, Reply { 500 });
    EXPECT_ANY_THROW(runTask(orders.makeAppAccountToken()));
}

// The product types become the srvType and payType query values. A user cancel is posted with the
// order ID and a fixed code and message.
TEST_F(UseCaseTest, OrderCallsGoOverTheWire)
{
    OrderRepositoryImpl orders(api);
    s_api->setRoutes(
        { Route::on("GET", "/api/v1/payment/service/products")
                .whenQuery("srvType", "dynamic")
                .whenQuery("payType", "billing")
                .reply(200, R"({"status":true,"data":[{"prdCode":7,"prdCnt":30,"prdPriceIos":9900,"prdDisc":0}]})"),
            Route::on("POST", "/api/v1/appstore/payment/ord/failure").reply(200, codeMessageOK) });
    const auto products = runTask(orders.fetch(ProductType::dynamicVPN, PayType::billing));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].code, 7);
    EXPECT_TRUE(runTask(orders.cancel(QStringLiteral("O-1"), OrderCancelErrorCode::userCancel)));
    const auto sent = s_api->requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].body,
        QByteArray(R"({"ordId":"O-1","errorCode":"USER_CANCELLED","errorMessage":"The user canceled the purchase."})"));

    // With no store available, fetch and purchase throw StoreUnavailableError while update does
    // not throw.
    StoreRepositoryImpl store(api);
    EXPECT_THROW(runTask(store.fetch({ QStringLiteral("p1") })), StoreUnavailableError);
    EXPECT_THROW(runTask(store.purchase(StoreProduct { "p1" }, QUuid::createUuid())), StoreUnavailableError);
    EXPECT_NO_THROW(runTask(store.update()));
}

} // namespace
