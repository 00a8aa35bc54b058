// The root view's receivers and shortcut, the splash's routing and recovery, and the menu
// column's selection, without a window: over a real store and keychain, the fake web API
// and a fake VPN control on the virtual clock.
#include "screens/root/RootViewModel.h"

#include "app/bundle/AppConstants.h"
#include "app/repository/SettingRepository.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepository.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "app/store/CoreDataStore.h"
#include "app/store/LocalDataNotice.h"
#include "app/update/UpdateRepositoryImpl.h"
#include "app/usecase/UpdateUseCase.h"
#include "app/usecase/VPNDetailUseCase.h"
#include "app/utility/AppNotification.h"
#include "app/utility/Utility.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/keychain/KeychainWorker.h"
#include "screens/root/SplashViewModel.h"
#include "screens/root/TabbarViewModel.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"
#include "vpn/connect/APIConnectWebApi.h"
#include "vpn/connect/ConnectFailure.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/crypto/CryptionManager.h"
#include "vpn/types/ConnectionNotification.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::Reply;
using kxtest::Route;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

/// Every notification of the given names, in the order posted.
class Recorder : public QObject {
public:
    // Each name is observed with this object as the context; every matching post is appended to
    // posted as it arrives, so the list keeps the order the notifications were posted in.
    explicit Recorder(const QStringList &names)
    {
        for (const QString &name : names)
            NotificationCenter::shared().observe(name, this, [this](const Notification &n) { posted << n; });
    }
    QList<Notification> posted;
    // Only the names, used to compare the sequence of notifications with one assertion.
    QStringList names() const
    {
        QStringList list;
        for (const Notification &n : posted)
            list << n.name;
        return list;
    }
};

// Every test built on this fixture starts with the splash as the root view.
class RootFixture : public kxtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        state->setRootView(RootStatus::splash);
    }
    void TearDown() override
    {
        // Keychain work may still be queued on its worker; waiting first lets it end before the
        // fixture's state is torn down.
        keychain::KeychainWorker::shared().waitForDone();
        ScreenFixture::TearDown();
    }
    QString tokenPath() const
    {
        // The path is tokenBase/bundleID/effective uid/packet-tunnel.data. The tests check that
        // the token file was written or removed by whether this file exists.
        return tokenBase.filePath(
            bundleID + QLatin1Char('/') + QString::number(::geteuid()) + QStringLiteral("/packet-tunnel.data"));
    }
};

// --- root view ------------------------------------------------------------------------------------------------------

class RootViewModelTest : public RootFixture {
protected:
    // The model reads this as the current VPN's sub-ID. Both nullopt and an empty string mean
    // there is nothing for the shortcut to disconnect.
    std::optional<QString> currentSubID;
    QStringList disconnected; // the sub-IDs the shortcut disconnected
    int logouts = 0;
    // When set, the logout coroutine throws after its 300 ms sleep, so the model's handling of a
    // failed logout is exercised.
    bool logoutFails = false;
    std::unique_ptr<RootViewModel> model;

    void SetUp() override
    {
        RootFixture::SetUp();
        // The logout sleeps 300 ms on the shared clock before it can throw, so the test can see
        // that nothing changed while it was still running.
        model = std::make_unique<RootViewModel>(
            *state, keychain,
            [this]() -> QCoro::Task<void> {
                ++logouts;
                co_await Clock::shared().sleep(std::chrono::milliseconds(300));
                if (logoutFails)
                    throw std::runtime_error("store broken");
            },
            [this] { return currentSubID; },
            [this](QString subID) -> QCoro::Task<void> {
                // The sub-ID is recorded before the fake's disconnect, so a refused stop still
                // shows up as attempted.
                disconnected << subID;
                co_await vpn.disconnect();
            });
    }
    void TearDown() override
    {
        // The model is destroyed before the fixture's teardown releases the state and keychain it
        // was given.
        model.reset();
        RootFixture::TearDown();
    }
    /// A token file sealed with a stored key, as a connect attempt leaves it.
    void makeTokenFile()
    {
        keychain->setToken(QStringLiteral("R1"));
        // The file needs both the token and a stored key. tokenFileGone later requires both the
        // file and the key to be gone.
        keychain->setCryptionKey(CryptionManager::generateKey());
        keychain->setTokenFile();
        ASSERT_TRUE(QFile::exists(tokenPath()));
    }
    bool tokenFileGone()
    {
        // Removal may run on the keychain worker, so the worker is drained before the file and key
        // are checked.
        keychain::KeychainWorker::shared().waitForDone();
        return !QFile::exists(tokenPath()) && !keychain->getCryptionKey();
    }
    static void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {})
    {
        NotificationCenter::shared().post(name, object, userInfo);
    }
};

// Each case starts with failConnect shown. Only a non-empty PopupType object shows a popup; no
// object, a string or an empty PopupType closes it and resets the kind to empty.
TEST_F(RootViewModelTest, PushPopupShowsAPopupAndAnythingElseClosesIt)
{
    struct Case {
        const char *name;
        QVariant object;
        bool shown;
        PopupType::Kind kind;
    };
    const Case cases[] = {
        { "popup", QVariant::fromValue(PopupType(PopupType::Kind::networkError)), true, PopupType::Kind::networkError },
        { "no object", QVariant(), false, PopupType::Kind::empty },
        { "foreign object", QVariant::fromValue(QStringLiteral("networkError")), false, PopupType::Kind::empty },
        { "empty popup", QVariant::fromValue(PopupType()), false, PopupType::Kind::empty },
    };
    for (const Case &c : cases) {
        state->showPopup(PopupType(PopupType::Kind::failConnect));
        post(AppNotification::pushPopup, c.object);
        EXPECT_EQ(state->isRootPopup(), c.shown) << c.name;
        EXPECT_EQ(state->rootPopup().kind(), c.kind) << c.name;
    }
}

// The popups replace one another: the last one posted wins, and the earlier logout's callback is
// never run, not even when the last one closes.
TEST_F(RootViewModelTest, ANewPopupReplacesTheShownOneWithoutQueueingOrAnsweringIt)
{
    int answered = 0;
    AppNotification::postPopup(PopupType::logout([&](bool) { ++answered; }));
    AppNotification::postPopup(PopupType(PopupType::Kind::disconnect));
    AppNotification::postPopup(PopupType(PopupType::Kind::failConnect));
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::failConnect);
    // Closing the last shows nothing of the earlier ones.
    post(AppNotification::pushPopup);
    EXPECT_FALSE(state->isRootPopup());
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::empty);
    EXPECT_EQ(answered, 0);
}

// Each case starts with a fresh token file and a networkError popup. Whatever the status does not
// handle leaves that popup as it was.
TEST_F(RootViewModelTest, ConnectStatusDrivesTheConnectAndFailurePopups)
{
    const auto readWrite = std::make_exception_ptr(
        PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed, QStringLiteral("store")));
    const auto otherError
        = std::make_exception_ptr(PlatformError(VPNError::domain, VPNError::connectionFailed, QStringLiteral("x")));
    struct Case {
        const char *name;
        QVariant object;
        QVariantMap userInfo;
        bool shown; // the popup that was up before stays up when the status changes nothing
        PopupType::Kind kind;
        bool dropsTokenFile;
    };
    const QVariant disconnectedStatus = QVariant::fromValue(ConnectVPNStatus::disconnected);
    // A disconnected status shows failConnect only with a text failure step or a ConnectFailure
    // error. A numeric step or no info changes nothing. Only the configurationReadWriteFailed
    // error also drops the token file and its key.
    const Case cases[] = {
        { "disconnecting", QVariant::fromValue(ConnectVPNStatus::disconnecting), {}, true,
            PopupType::Kind::networkError, false },
        { "connected leaves a popup the user opened", QVariant::fromValue(ConnectVPNStatus::connected), {}, true,
            PopupType::Kind::networkError, false },
        { "disconnected without info", disconnectedStatus, {}, true, PopupType::Kind::networkError, false },
        { "failed step", disconnectedStatus, { { ConnectionNotification::failurKey, QStringLiteral("connect") } }, true,
            PopupType::Kind::failConnect, false },
        { "failed step not text", disconnectedStatus, { { ConnectionNotification::failurKey, 3 } }, true,
            PopupType::Kind::networkError, false },
        { "other error", disconnectedStatus,
            { { ConnectionNotification::errorKey, QVariant::fromValue(ConnectFailure { otherError, "x" }) } }, true,
            PopupType::Kind::failConnect, false },
        { "configuration read/write error", disconnectedStatus,
            { { ConnectionNotification::errorKey, QVariant::fromValue(ConnectFailure { readWrite, "store" }) } }, true,
            PopupType::Kind::failConnect, true },
        { "foreign object", QVariant::fromValue(QStringLiteral("connected")), {}, true, PopupType::Kind::networkError,
            false },
    };
    // The file is made again each round, because the read/write case removes it.
    for (const Case &c : cases) {
        makeTokenFile();
        state->showPopup(PopupType(PopupType::Kind::networkError));
        post(ConnectionNotification::connectVPNStatus, c.object, c.userInfo);
        EXPECT_EQ(state->isRootPopup(), c.shown) << c.name;
        EXPECT_EQ(state->rootPopup().kind(), c.kind) << c.name;
        EXPECT_EQ(tokenFileGone(), c.dropsTokenFile) << c.name;
    }
}

TEST_F(RootViewModelTest, ConnectedClosesTheAttemptsPopupOnly)
{
    // Connecting brings up the attempt's connect popup, and connected closes it.
    post(ConnectionNotification::connectVPNStatus, QVariant::fromValue(ConnectVPNStatus::connecting));
    ASSERT_EQ(state->rootPopup().kind(), PopupType::Kind::connect);
    post(ConnectionNotification::connectVPNStatus, QVariant::fromValue(ConnectVPNStatus::connected));
    EXPECT_FALSE(state->isRootPopup());

    // The tray's logout asked over the attempt's popup: its question outlives the attempt's end.
    post(ConnectionNotification::connectVPNStatus, QVariant::fromValue(ConnectVPNStatus::connecting));
    // The logout question replaces the connect popup, so connected no longer finds its own popup
    // to close and leaves the question up.
    state->showPopup(PopupType::logout([](bool) {}));
    post(ConnectionNotification::connectVPNStatus, QVariant::fromValue(ConnectVPNStatus::connected));
    EXPECT_TRUE(state->isRootPopup());
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::logout);
}

TEST_F(RootViewModelTest, TheConnectPopupsCancelClosesItAndDropsTheTokenFile)
{
    makeTokenFile();
    // The recorder is in place before the cancel, so the notification it posts is caught.
    Recorder recorder({ ConnectionNotification::connectVPNCancel });
    post(ConnectionNotification::connectVPNStatus, QVariant::fromValue(ConnectVPNStatus::connecting));
    ASSERT_EQ(state->rootPopup().kind(), PopupType::Kind::connect);
    ASSERT_TRUE(state->isRootPopup());
    // The popup's Cancel button runs its callback.
    state->rootPopup().callback()();
    // Cancel posts exactly one notification, the connect cancel, and then the popup closes.
    EXPECT_EQ(recorder.names(), QStringList { ConnectionNotification::connectVPNCancel });
    EXPECT_FALSE(state->isRootPopup());
    EXPECT_TRUE(tokenFileGone());
    // The keychain's token stays: only the file and its key go.
    EXPECT_EQ(keychain->getToken(), QStringLiteral("R1"));
}

// The logout runs twice, first succeeding and then throwing. Both end in the same reset state, so
// a failed logout never leaves the user inside the navigation.
TEST_F(RootViewModelTest, LogoutAlwaysEndsOnTheLoginScreenWithTheVPNTab)
{
    for (const bool fails : { false, true }) {
        logoutFails = fails;
        state->setRootView(RootStatus::navigation);
        state->setCurrentTab(Tab::setting);
        state->setUsername(QStringLiteral("u1"));
        state->setUserMemberType(MemberType::main);
        bool finished = false;
        // The connection is made and dropped each round, because the lambda captures this round's
        // finished by reference and must not outlive it.
        const auto connection = QObject::connect(model.get(), &RootViewModel::logoutFinished, [&] { finished = true; });
        post(AppNotification::logout);
        // Nothing changes before the logout has run.
        EXPECT_EQ(state->rootView(), RootStatus::navigation);
        // The wait has to cover the logout's 300 ms sleep before logoutFinished is emitted.
        ASSERT_TRUE(spinUntil([&] { return finished; })) << fails;
        QObject::disconnect(connection);
        EXPECT_EQ(state->rootView(), RootStatus::login) << fails;
        EXPECT_EQ(state->currentTab(), Tab::vpn) << fails;
        EXPECT_TRUE(state->username().isEmpty()) << fails;
        EXPECT_EQ(state->userMemberType(), MemberType::unknown) << fails;
    }
    // One logout call per round; the throwing one is not retried.
    EXPECT_EQ(logouts, 2);
}

TEST_F(RootViewModelTest, TheShortcutDisconnectsOnlyAVPNWithASubID)
{
    Recorder recorder({ ConnectionNotification::completeVPN, AppNotification::listRefresh });
    // nullopt and the empty string are both treated as no VPN. No disconnect runs, no popup shows
    // and no notification is posted.
    for (const std::optional<QString> &none : { std::optional<QString>(), std::optional<QString>(QString()) }) {
        currentSubID = none;
        runTask(ViewModelTestAccess::disconnectNow(*model));
        EXPECT_FALSE(state->isRootPopup());
    }
    EXPECT_TRUE(disconnected.isEmpty());
    EXPECT_TRUE(recorder.posted.isEmpty());

    currentSubID = QStringLiteral("S1");
    QList<PopupType::Kind> popups;
    // Every change of the root popup is recorded, so the test sees the disconnect popup while the
    // stop runs, then the empty one.
    QObject::connect(state.get(), &AppState::rootPopupChanged, [&] { popups << state->rootPopup().kind(); });
    runTask(ViewModelTestAccess::disconnectNow(*model));
    EXPECT_EQ(disconnected, QStringList { QStringLiteral("S1") });
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_EQ(popups, QList<PopupType::Kind>({ PopupType::Kind::disconnect, PopupType::Kind::empty }));
    ASSERT_EQ(recorder.names(), QStringList({ ConnectionNotification::completeVPN, AppNotification::listRefresh }));
    // The completion is posted as a failure with an empty public IP, which tells listeners the VPN
    // is down. listRefresh follows it.
    EXPECT_FALSE(ConnectionNotification::isSuccess(recorder.posted[0]));
    EXPECT_EQ(recorder.posted[0].userInfo.value(ConnectionNotification::publicIPKey), QVariant(QString()));
    EXPECT_FALSE(state->isRootPopup());
}

// The shortcut's disconnect in the application: the detail screen's, which ends a dynamic
// service's session with the web API so that the next connect is not refused.
TEST_F(RootViewModelTest, TheApplicationsShortcutDisconnectEndsTheSessionWithTheWebAPI)
{
    const QString terminated = QStringLiteral("/api/v2/app/terminated");
    s_api->setRoutes({ Route::on("POST", terminated).reply(200) });
    // The real detail use case is used over the fake VPN, so the shortcut reaches the web API's
    // terminated report.
    auto useCase = std::make_shared<VPNDetailUseCase>(api, vpn, vpn, keychain, *attempts, manager->serviceRepository());
    // In this model the logout does nothing and the sub-ID is always S1, so every shortcut press
    // disconnects.
    RootViewModel application(
        *state, keychain, [] { return QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }()); },
        [] { return std::optional<QString>(QStringLiteral("S1")); },
        [useCase](QString subID) { return useCase->disconnect(std::move(subID)); });
    // With needTerminated set, a stop sends one terminated report, and a successful report clears
    // the flag.
    vpn.needTerminated = true;
    runTask(ViewModelTestAccess::disconnectNow(application));
    EXPECT_EQ(count("POST", terminated), 1);
    EXPECT_FALSE(vpn.needTerminated);
    EXPECT_FALSE(state->isRootPopup());

    // A refused report still leaves the window usable.
    s_api->setRoutes({ Route::on("POST", terminated).reply(500, R"({"code":"E","message":"down"})") });
    // A 500 reply still counts as a sent request. The window gets no popup and the model leaves
    // its disconnecting state.
    vpn.needTerminated = true;
    runTask(ViewModelTestAccess::disconnectNow(application));
    EXPECT_EQ(count("POST", terminated), 2);
    EXPECT_FALSE(state->isRootPopup());
    EXPECT_FALSE(application.isDisconnecting());

    // A stop the tunnel host does not take: the VPN is still up, nothing says it went, the session is not
    // reported ended, and the user is told.
    Recorder recorder({ ConnectionNotification::completeVPN });
    // When the stop is refused, the count stays at 2 because no report is sent. No completeVPN is
    // posted, and networkError is shown instead.
    vpn.stopRefused = true;
    runTask(ViewModelTestAccess::disconnectNow(application));
    EXPECT_EQ(count("POST", terminated), 2);
    EXPECT_TRUE(recorder.posted.isEmpty());
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::networkError);
    EXPECT_FALSE(application.isDisconnecting());
}

// A store that kept a damaged file aside is told once, when the window shows nothing else: never over the
// splash or another popup, and never lost to a popup that was shown after it was raised.
TEST_F(RootViewModelTest, AStoreStartedAfreshIsToldOnceTheWindowIsFree)
{
    using K = PopupType::Kind;
    // Any notice raised before this test is taken first, so only this test's damaged store can
    // raise one.
    LocalDataNotice::shared().take();
    QTemporaryDir dir;
    const PersistentContainer damaged { .name = QStringLiteral("UserInfo"),
        .filePath = dir.filePath(QStringLiteral("UserInfo.sqlite")) };
    // This overwrites the file with 64 copies of non-database text and then opens a store on it.
    // The store keeps the file aside and raises the notice, which the test then follows.
    const auto damageAndOpen = [&] {
        QFile f(damaged.filePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("not a database").repeated(64));
        f.close();
        CoreDataStore store(damaged, false);
    };
    // This local settle shadows the fixture's and runs one round of events.
    const auto settle = [] { QCoreApplication::processEvents(); };

    damageAndOpen();
    settle();
    // The root view is still the splash here, so the notice is held back.
    EXPECT_NE(state->rootPopup().kind(), K::localDataUnreadable) << "not over the splash";
    state->showPopup(PopupType(K::indicator));
    state->setRootView(RootStatus::login);
    settle();
    // On the login screen the indicator is still up, so the notice keeps waiting instead of
    // replacing it.
    EXPECT_EQ(state->rootPopup().kind(), K::indicator);
    // An empty popup clears the window, and only then does the held notice appear.
    state->showPopup(PopupType());
    EXPECT_TRUE(spinUntil([&] { return state->rootPopup().kind() == K::localDataUnreadable; }));
    // Answered with its button.
    state->setIsRootPopup(false);
    settle();
    // Answering it shows nothing more, so the notice is given once only.
    EXPECT_FALSE(state->isRootPopup()) << "once";

    // Raised before this window's model existed: told as soon as it is made.
    model.reset();
    damageAndOpen();
    RootViewModel later(
        *state, keychain, [] { return QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }()); },
        [] { return std::nullopt; },
        [](QString) { return QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }()); });
    EXPECT_EQ(state->rootPopup().kind(), K::localDataUnreadable);
}

// --- splash ---------------------------------------------------------------------------------------------------------

class SplashTest : public RootFixture {
protected:
    // This counts the calls of the splash's second constructor argument, which the recovery path
    // runs once.
    int forgotten = 0;
    QList<QUrl> opened;
    std::shared_ptr<UpdateRepositoryImpl> updater = std::make_shared<UpdateRepositoryImpl>(*s_session);

    void SetUp() override
    {
        RootFixture::SetUp();
        // The opener records each URL and reports success. TearDown sets a failing opener back, so
        // no later test writes into this fixture's list.
        setURLOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        setURLOpener([](const QUrl &) { return false; });
        RootFixture::TearDown();
    }
    std::unique_ptr<SplashViewModel> makeModel()
    {
        return std::make_unique<SplashViewModel>(
            shared(), [this] { ++forgotten; }, updater);
    }
    QString feed() const { return s_api->baseURL().toString() + QStringLiteral("/feed/appcast.xml"); }
    /// The version the web API publishes (nothing: the request fails) and its feed.
    void publish(std::optional<QString> version, const QString &filePath)
    {
        // With no version, every route is removed and every request gets a 500, so the version
        // check fails.
        if (!version) {
            s_api->setRoutes({}, Reply { 500, R"({"code":"E500","message":"down"})" });
            return;
        }
        const QString body
            = QStringLiteral(R"({"status":true,"data":{"platform":"mac","version":"%1","filePath":"%2"}})")
                  .arg(*version, filePath);
        // The feed's single item has version 9.0 and a release link. That link is the page the
        // update button opens.
        const QByteArray appcast = R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><sparkle:shortVersionString>9.0</sparkle:shortVersionString><link>https://www.example.com/release/9.0</link></item>
</channel></rss>)";
        s_api->setRoutes({ Route::on("GET", "/api/v1/config/version/mac").reply(200, body.toUtf8()),
            Route::on("GET", "/feed/appcast.xml").reply(200, appcast, { { "Content-Type", "application/xml" } }) });
    }
};

struct RouteCase {
    const char *name;
    bool autoLogin;
    std::optional<QString> token;
    std::optional<QString> published; // nothing: the version request fails
    bool httpsFeed;
    QString memberType;
    RootStatus root;
    PopupType::Kind popup;
    Tab tab;
    friend void PrintTo(const RouteCase &c, std::ostream *os) { *os << c.name; }
};

class SplashRouteTest : public SplashTest, public ::testing::WithParamInterface<RouteCase> { };

// Each row sets the auto-login flag, the token, the stored member type and the published version
// with its feed. It then runs the splash's checks on the virtual clock and reads where the root
// view, popup and tab ended up.
TEST_P(SplashRouteTest, ChecksDecideWhereTheSplashGoesAfterAtLeastTheMinimumWait)
{
    const RouteCase &c = GetParam();
    runTask(manager->settingRepository()->setAutoLogin(c.autoLogin));
    runTask(manager->flushKeychain());
    if (c.token)
        keychain->setToken(*c.token);
    else
        keychain->deleteToken();
    runTask(manager->userRepository()->setUserInfo(QStringLiteral("u1"), c.memberType));
    // A plain-http feed on the same fake server, for the row that expects an insecure feed to be
    // ignored.
    const QString insecureFeed = QStringLiteral("http://localhost:%1/feed/appcast.xml").arg(s_api->port());
    publish(c.published, c.httpsFeed ? feed() : insecureFeed);
    state->setCurrentTab(Tab::setting);
    // The tab and scroll-up are set beforehand, so the test can tell whether the splash reset
    // them.
    state->setIsShowScrollUp(true);

    auto model = makeModel();
    const Duration began = clock.now();
    runTask(ViewModelTestAccess::start(*model));
    // The virtual clock must have moved by at least minimumWait, even when every check answers at
    // once.
    EXPECT_GE(clock.now() - began, Duration(SplashViewModel::minimumWait));
    EXPECT_EQ(state->rootView(), c.root);
    EXPECT_EQ(state->rootPopup().kind(), c.popup);
    EXPECT_EQ(state->isRootPopup(), c.popup != PopupType::Kind::empty);
    EXPECT_EQ(state->currentTab(), c.tab);
    // The stored member type is applied only when the splash goes on into the navigation.
    if (c.root == RootStatus::navigation)
        EXPECT_EQ(state->userMemberType(), memberTypeFromSpelling(c.memberType));
    if (c.root != RootStatus::splash)
        EXPECT_FALSE(state->isShowScrollUp());
    EXPECT_EQ(vpn.disconnects, 0);
    // Exactly one version request is made and the VPN is never stopped on any route.
    EXPECT_EQ(count("GET", "/api/v1/config/version/mac"), 1);
}

// A published version that, in this table, never brings up the update popup.
const QString sameVersion = QStringLiteral("1.2.0");
const QString newer = QStringLiteral("9.0");
const QString token = QStringLiteral("R1");

// A newer version with an https feed keeps the splash under the update popup, even with auto-login
// on. With an insecure feed there is no update popup. A failed version check falls back to the
// auto-login decision. An empty token counts as none. A sub member lands on the VPN tab.
INSTANTIATE_TEST_SUITE_P(Table, SplashRouteTest,
    ::testing::Values(RouteCase { "AutoLoginMain", true, token, sameVersion, true, "main", RootStatus::navigation,
                          PopupType::Kind::empty, Tab::setting },
        RouteCase { "AutoLoginSubLandsOnTheVPNTab", true, token, sameVersion, true, "sub", RootStatus::navigation,
            PopupType::Kind::empty, Tab::vpn },
        RouteCase { "AutoLoginEmptyToken", true, QString(), sameVersion, true, "main", RootStatus::login,
            PopupType::Kind::empty, Tab::setting },
        RouteCase { "AutoLoginNoToken", true, std::nullopt, sameVersion, true, "main", RootStatus::login,
            PopupType::Kind::empty, Tab::setting },
        RouteCase { "AutoLoginOff", false, token, sameVersion, true, "main", RootStatus::login, PopupType::Kind::empty,
            Tab::setting },
        RouteCase { "NewerVersionWinsOverAutoLogin", true, token, newer, true, "main", RootStatus::splash,
            PopupType::Kind::update, Tab::setting },
        RouteCase { "NewerVersionWithoutAutoLogin", false, std::nullopt, newer, true, "main", RootStatus::splash,
            PopupType::Kind::update, Tab::setting },
        RouteCase { "NewerVersionWithAnInsecureFeed", false, token, newer, false, "main", RootStatus::login,
            PopupType::Kind::empty, Tab::setting },
        RouteCase { "VersionCheckFailsWithAutoLogin", true, token, std::nullopt, true, "main", RootStatus::navigation,
            PopupType::Kind::empty, Tab::setting },
        RouteCase { "VersionCheckFailsWithoutAutoLogin", false, token, std::nullopt, true, "main", RootStatus::login,
            PopupType::Kind::empty, Tab::setting }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SplashTest, NoServiceAtAllMeansNoUpdate)
{
    // Port 1 on the loopback host does not answer here, so the version check cannot succeed.
    APIManager offline;
    offline.initialize(QStringLiteral("https://127.0.0.1:1"), std::nullopt, std::nullopt, *s_session, OSPlatform::macOS,
        false, *manager);
    // The shared set is built by hand, so this splash talks to the offline manager and not to the
    // fake server.
    SplashViewModel model(
        kx::ViewModelShared { *manager, *state, offline, vpn, keychain, reset, *attempts }, [] {}, updater);
    runTask(ViewModelTestAccess::start(model));
    EXPECT_EQ(state->rootView(), RootStatus::login);
    EXPECT_FALSE(state->isRootPopup());
}

TEST_F(SplashTest, AnInterruptedWaitTakesTheRecoveryPathOnce)
{
    runTask(manager->settingRepository()->setAutoLogin(false));
    publish(sameVersion, feed());
    Recorder recorder({ AppNotification::pushPopup });
    auto model = makeModel();
    // The start is not awaited before interruptWait, so the wait is cut while the splash is still
    // in it.
    QCoro::Task<void> started = ViewModelTestAccess::start(*model);
    model->interruptWait();
    runTask(std::move(started));
    // The recovery shows the indicator, then posts a pushPopup with no object, which closes it.
    ASSERT_EQ(recorder.posted.size(), 2);
    EXPECT_EQ(AppNotification::popup(recorder.posted[0]).kind(), PopupType::Kind::indicator);
    EXPECT_FALSE(recorder.posted[1].object.isValid());
    // The recovery stops the VPN, runs the forget callback once and repeats the checks, so the
    // version is requested twice.
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_EQ(forgotten, 1);
    // The second round of checks went through.
    EXPECT_EQ(count("GET", "/api/v1/config/version/mac"), 2);
    EXPECT_EQ(state->rootView(), RootStatus::login);
}

TEST_F(SplashTest, TheUpdateButtonStopsTheVPNOpensTheReleasePageAndLeavesTheWindowUsable)
{
    publish(newer, feed());
    auto model = makeModel();
    runTask(ViewModelTestAccess::start(*model));
    ASSERT_EQ(state->rootPopup().kind(), PopupType::Kind::update);

    bool finished = false;
    // updateFinished marks the end of the button's work.
    QObject::connect(model.get(), &SplashViewModel::updateFinished, [&] { finished = true; });
    QList<PopupType::Kind> popups;
    QObject::connect(state.get(), &AppState::rootPopupChanged, [&] { popups << state->rootPopup().kind(); });
    // The popup's only button.
    state->rootPopup().callback()();
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_EQ(vpn.disconnects, 1);
    // The page opened is the feed's link, fetched once.
    EXPECT_EQ(opened, QList<QUrl>({ QUrl(QStringLiteral("https://www.example.com/release/9.0")) }));
    EXPECT_EQ(count("GET", "/feed/appcast.xml"), 1);
    // The indicator gave way to the update popup again: the user can open the page once more.
    EXPECT_EQ(popups, QList<PopupType::Kind>({ PopupType::Kind::indicator, PopupType::Kind::update }));
    EXPECT_TRUE(state->isRootPopup());
    EXPECT_EQ(state->rootView(), RootStatus::splash);
}

// The update popup must be answered: a notice raised while it is up (the keyring stopped answering), or by its
// button (the release page did not open), is seen once the button's work has ended, and the update popup
// comes back after it.
TEST_F(SplashTest, TheUpdatePopupComesBackAfterEachNotice)
{
    using K = PopupType::Kind;
    // Each call returns a coroutine task that is already complete.
    const auto nothing = [] { return QCoro::Task<void>([]() -> QCoro::Task<void> { co_return; }()); };
    // This root model lets the popups and notices posted through AppNotification reach the state,
    // as the window's own model does.
    RootViewModel root(
        *state, keychain, nothing, [] { return std::nullopt; }, [nothing](QString) { return nothing(); });
    publish(newer, feed());
    auto model = makeModel();
    runTask(ViewModelTestAccess::start(*model));
    ASSERT_EQ(state->rootPopup().kind(), K::update);
    QList<K> seen;
    QObject::connect(state.get(), &AppState::isRootPopupChanged, [&] {
        if (state->isRootPopup())
            seen << state->rootPopup().kind();
    });
    // The popup view's button: the overlay closes, then the button's action runs.
    const auto press = [&] {
        // The popup is copied before the overlay closes, so the callback that runs belongs to the
        // popup that was pressed.
        const PopupType up = state->rootPopup();
        state->setIsRootPopup(false);
        if (up.callback())
            up.callback()();
    };
    bool finished = false;
    QObject::connect(model.get(), &SplashViewModel::updateFinished, [&] { finished = true; });

    struct Case {
        const char *name;
        bool keyringStops;
        bool pageOpens;
        K notice;
    };
    const Case cases[] = {
        { "the release page does not open", false, false, K::pageOpenFail },
        { "the keyring stops answering", true, true, K::keyringNotAnswering },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        finished = false;
        // The opener's result decides whether the release page counts as opened. A failure raises
        // pageOpenFail.
        setURLOpener([&](const QUrl &) { return c.pageOpens; });
        if (c.keyringStops) {
            // As the keychain's start-up read says it.
            AppNotification::postNotice(PopupType(c.notice));
            QCoreApplication::processEvents();
            EXPECT_EQ(state->rootPopup().kind(), K::update) << "the notice waits its turn";
        }
        // The first press runs the update action and the notice appears after it. The second press
        // answers the notice, and the update popup comes back.
        press();
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        EXPECT_TRUE(state->isRootPopup());
        EXPECT_EQ(state->rootPopup().kind(), c.notice);
        press();
        EXPECT_TRUE(spinUntil([&] { return state->isRootPopup() && state->rootPopup().kind() == K::update; }));
        // Each round shows the indicator, then the notice, then the update popup, in that order
        // and once each.
        EXPECT_EQ(seen, QList<K>({ K::indicator, c.notice, K::update }));
    }
}

// --- menu column ----------------------------------------------------------------------------------------------------

TEST_F(RootFixture, SelectingATabShowsItsRootAndTheHomepageEntryOnlyOpensTheBrowser)
{
    QList<QUrl> opened;
    setURLOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    TabbarViewModel model(shared());
    // Notice is chosen twice: choosing the tab already current still clears the path, history,
    // scroll-up and side menu.
    for (const Tab tab : { Tab::notice, Tab::notice, Tab::setting, Tab::vpn }) {
        state->navigation().push(Navigation::noticeDetail(7));
        state->setIsShowScrollUp(true);
        state->setIsShowSideMenu(true);
        model.select(tab);
        EXPECT_EQ(state->currentTab(), tab);
        EXPECT_TRUE(state->navigation().path().isEmpty());
        EXPECT_TRUE(state->navigation().history().isEmpty());
        EXPECT_FALSE(state->isShowScrollUp());
        EXPECT_FALSE(state->isShowSideMenu());
    }
    EXPECT_TRUE(opened.isEmpty());

    state->navigation().push(Navigation::serviceDetail(QStringLiteral("S1")));
    state->setIsShowScrollUp(true);
    // The homepage entry only opens the browser. The tab, the pushed detail and scroll-up stay as
    // they were.
    model.select(Tab::homepage);
    EXPECT_EQ(opened, QList<QUrl>({ QUrl(AppConstants::homepageURL()) }));
    EXPECT_EQ(state->currentTab(), Tab::vpn);
    EXPECT_EQ(state->navigation().path().size(), 1);
    EXPECT_TRUE(state->isShowScrollUp());
    // The failing opener is set back, since this one captures the test's local list.
    setURLOpener([](const QUrl &) { return false; });
}

} // namespace
