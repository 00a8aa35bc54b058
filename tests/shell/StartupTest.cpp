// The start-up's order (the window's first frame before the rest), the start-up task's termination
// mark and the application-wide constants, with the real VPN control, a real store file and the
// session's keychain; and the real KELDRIX started, with what its process has mapped once its first
// screen is up.
#include "api/client/URLSession.h"
#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "app/state/VPNAttemptState.h"
#include "app/store/StoreOpening.h"
#include "platform/hostlink/VPNStatusNotice.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/root/RootView.h"
#include "screens/setting/VPNResetControl.h"
#include "shell/MainApp.h"
#include "shell/MainWindow.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"
#include "tunnel/config/MainBundle.h"
#include "vpn/connect/APIConnectWebApi.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/manager/VPNManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

/// The application's objects over a fresh store file and the session's keychain, made in the
/// order the program makes them; the application itself once asked for.
struct Application {
    // Pending keychain work is flushed before the members are torn down, so it ends while the
    // keychain and manager still exist.
    ~Application() { runTask(manager.flushKeychain()); }

    // MainApp is built on the first call only, from the members below; tests that need just the
    // parts never build it.
    MainApp &app()
    {
        if (!m_app)
            m_app.emplace(manager, api, vpn, state, attempts, keychain, session);
        return *m_app;
    }

    // Members are initialized in declaration order, so manager, store, state and attempts can use
    // the file, keychain, api and vpn declared before them.
    kxtest::StoreFile file;
    APIManager api;
    VPNManager vpn;
    URLSession session;
    std::shared_ptr<KeyChainRepositoryImpl> keychain = std::make_shared<KeyChainRepositoryImpl>();
    AppManager manager { file.container, keychain, api, vpn };
    std::shared_ptr<CoreDataStore> store = file.open();
    AppState state { std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store) };
    APIConnectWebApi connectApi { api };
    // The ConnectVPN it owns shares vpn and connectApi, both declared earlier and so already
    // built.
    VPNAttemptState attempts { vpn,
        std::make_unique<ConnectVPN>(vpn, connectApi, [] { return std::optional<QString>(); }),
        manager.serviceRepository() };

private:
    // Declared last, so it is destroyed first, before the members it was built from.
    std::optional<MainApp> m_app;
};

// The service row a case stores before start-up: its sub-ID and its type.
struct Stored {
    QString subID;
    QString type;
};

TEST(StartupTaskTest, marksOnlyARunningDynamicServiceThatIsStored)
{
    struct Case {
        const char *name;
        std::optional<QString> current;
        std::optional<Stored> stored;
        bool marked;
    };
    // Marked only when a VPN runs, a service is stored, the sub-IDs match and the stored type is
    // exactly dynamic; running S2 against a stored S1 of type dynamic is not marked.
    const Case cases[] = {
        { "nothing running", std::nullopt, Stored { "S1", "dynamic" }, false },
        { "running, stored dynamic", "S1", Stored { "S1", "dynamic" }, true },
        { "running, stored static", "S1", Stored { "S1", "static" }, false },
        { "running, stored without type", "S1", Stored { "S1", "" }, false },
        { "running another sub-ID", "S2", Stored { "S1", "dynamic" }, false },
        { "running, nothing stored", "S1", std::nullopt, false },
        { "running without sub-ID", QString(), Stored { "", "dynamic" }, false },
    };
    // Set once, before any case builds its Application.
    QCoreApplication::setApplicationName(QStringLiteral("KELDRIX"));
    MainBundle::setIdentifier(QStringLiteral("net.ZORVENTIAL.KELDRIXforMac"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Application per case, so each starts with its own store file and no stored
        // service.
        Application parts;
        if (c.stored)
            runTask(parts.manager.serviceRepository()->setService(ServiceModel(1, c.stored->subID, c.stored->type,
                "203.0.113.9", "", "", ServiceConnectType::connected, false, "", false)));
        if (c.current)
            parts.vpn.setCurrent(CurrentVPN { VPNType::openVPN, *c.current, std::nullopt });

        // startupTask is run to its end, then the VPN manager's termination mark is read.
        runTask(parts.app().startupTask());
        EXPECT_EQ(parts.vpn.isNeedTerminated(), c.marked);
    }
}

TEST(NetworkPathTest, aTunnelComingUpOrGoingDownFreshensTheWebAPIConnections)
{
    struct Step {
        const char *tunnel;
        VPNStatus status;
        bool freshened;
    };
    // Only the steps where a tunnel goes up or down freshen: connecting, disconnecting,
    // reasserting, the connected after reasserting and each repeated connected or disconnected
    // leave the connections; the personal tunnel's connected and invalid both freshen.
    const Step steps[] = {
        { .tunnel = "profile", .status = VPNStatus::connecting, .freshened = false },
        { .tunnel = "profile", .status = VPNStatus::connected, .freshened = true },
        { .tunnel = "profile", .status = VPNStatus::connected, .freshened = false },
        { .tunnel = "profile", .status = VPNStatus::reasserting, .freshened = false },
        { .tunnel = "profile", .status = VPNStatus::connected, .freshened = false },
        { .tunnel = "profile", .status = VPNStatus::disconnecting, .freshened = false },
        { .tunnel = "profile", .status = VPNStatus::disconnected, .freshened = true },
        { .tunnel = "profile", .status = VPNStatus::disconnected, .freshened = false },
        { .tunnel = "personal", .status = VPNStatus::connected, .freshened = true },
        { .tunnel = "personal", .status = VPNStatus::invalid, .freshened = true },
    };
    Application parts;
    // MainApp is built before the first notice, so it is there to react to every step.
    parts.app();
    URLSession &session = parts.session;
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.tunnel) + " " + std::to_string(int(step.status)));
        // Held so a replaced manager's address is not handed out again meanwhile.
        QPointer<QNetworkAccessManager> before(&session.manager());
        // The managers are compared right after the post with no loop spin, so any swap happens
        // within post().
        hostlink::VPNStatusNotice { step.tunnel, step.status, std::nullopt }.post();
        EXPECT_EQ(&session.manager() != before.data(), step.freshened);
    }
}

TEST(RootContextTest, theScreensWorkOnTheObjectsTheApplicationWasGiven)
{
    Application parts;
    const CurrentVPN running { .type = VPNType::openVPN, .subID = QStringLiteral("S7"), .startDate = std::nullopt };
    parts.vpn.setCurrent(running);

    const RootContext context = parts.app().rootContext();
    EXPECT_EQ(&context.shared.apiManager, &parts.api);
    EXPECT_EQ(&context.shared.manager, &parts.manager);
    EXPECT_EQ(&context.shared.appState, &parts.state);
    EXPECT_EQ(&context.shared.attempts, &parts.attempts);
    // The screens' VPN control reads and writes the manager the application was given, not the process's.
    EXPECT_EQ(context.shared.vpnManager.current(), running);
    // A status set through the context is read back from parts.vpn, showing both are the same
    // manager.
    context.shared.vpnManager.setVpnStatus(VPNStatus::connected);
    EXPECT_EQ(parts.vpn.vpnStatus(), VPNStatus::connected);
    // The reset control reports S7, the sub-ID of the VPN set above.
    EXPECT_EQ(context.shared.vpnReset.currentSubID(), QStringLiteral("S7"));
}

/// What stood at the first paint of any widget in the application's window, and whether a
/// placeholder root was ever made.
class FirstPaint : public QObject {
public:
    // Installed on the whole application, so it sees the first paint of whichever widget in the
    // window paints first.
    FirstPaint(MainApp &app, QString storePath, URLSession &session)
        : m_app(app)
        , m_storePath(std::move(storePath))
        , m_session(session)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    // Set at the first matching paint; later paints are ignored, so the fields keep what stood at
    // that moment.
    bool painted = false;
    bool storeFileThen = false;
    bool trayThen = false;
    std::optional<RootStatus> rootThen;
    qsizetype textWidgetsThen = 0;
    /// Web requests on their way (the first one loads the TLS backend).
    qsizetype requestsThen = 0;
    bool placeholderMade = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Checked for every event before the paint test, so a placeholder root is recorded even if
        // it never paints.
        if (watched->objectName() == QLatin1String("RootPlaceholder"))
            placeholderMade = true;
        auto *widget = qobject_cast<QWidget *>(watched);
        MainWindow *window = m_app.window();
        // Only the first Paint of a widget whose top-level window is the application's window
        // counts; until MainApp has made its window nothing matches.
        if (event->type() != QEvent::Paint || painted || !widget || !window || widget->window() != window)
            return false;
        painted = true;
        storeFileThen = QFile::exists(m_storePath);
        trayThen = m_app.statusBar() != nullptr;
        // rootThen stays empty if the window's root view is not a RootView at that moment.
        if (auto *root = qobject_cast<RootView *>(window->rootView()))
            rootThen = root->shownStatus();
        textWidgetsThen = window->findChildren<QLabel *>().size() + window->findChildren<QAbstractButton *>().size();
        requestsThen = m_session.manager().findChildren<QNetworkReply *>().size();
        // Always returns false, so the paint still reaches its widget.
        return false;
    }

private:
    MainApp &m_app;
    QString m_storePath;
    URLSession &m_session;
};

TEST(WindowFirstTest, theSplashIsPaintedBeforeTheStoreTheTrayAnyTextAndAnyRequestAndTheRestFollows)
{
    QCoreApplication::setApplicationName(QStringLiteral("KELDRIX"));
    // With a version the splash asks the web API for the newest one.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    MainBundle::setIdentifier(QStringLiteral("net.ZORVENTIAL.KELDRIXforMac"));
    // The store waits to be opened, as in the program before its first frame.
    StoreOpening::shared().hold();
    Application parts;
    MainApp &app = parts.app();
    // Installed before initialize and launch so the very first paint is seen.
    FirstPaint probe(app, parts.file.container.filePath, parts.session);

    runTask(app.initialize());
    app.launch();
    // Waits for both the first paint and the tray, so the checks below run once the work after the
    // first frame has begun.
    ASSERT_TRUE(spinUntil([&] { return probe.painted && app.statusBar(); }));

    EXPECT_FALSE(probe.storeFileThen);
    EXPECT_FALSE(probe.trayThen);
    EXPECT_EQ(probe.rootThen, RootStatus::splash);
    EXPECT_EQ(probe.textWidgetsThen, 0);
    EXPECT_EQ(probe.requestsThen, 0);
    EXPECT_FALSE(probe.placeholderMade);

    // After the first frame: the popup layer, the store (the state's stored values are read) and the
    // splash still in place.
    auto *root = qobject_cast<RootView *>(app.window()->rootView());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->popupLayer(), nullptr);
    // The hold taken above is lifted once the first frame is out; the store file appears a little
    // later, so it is waited for.
    EXPECT_FALSE(StoreOpening::shared().isHeld());
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(parts.file.container.filePath); }));
    StoreOpening::shared().release();
}

TEST(AppConstantsTest, pagesVersionAndBaseURL)
{
    EXPECT_EQ(AppConstants::paymentURL(), AppConstants::servicePaymentURL());
    EXPECT_EQ(AppConstants::homepageURL(), "https://" + AppConstants::webHost());
    EXPECT_EQ(AppConstants::signUpURL(), AppConstants::homepageURL() + "/signup");
    EXPECT_EQ(AppConstants::serviceBaseURL(), "https://adm." + AppConstants::webHost());

    QCoreApplication::setApplicationVersion(QString());
    // An empty version still gives the prefix, with nothing after it.
    EXPECT_EQ(AppConstants::versionText(), "ver. ");
    QCoreApplication::setApplicationVersion("1.0.0");
    EXPECT_EQ(AppConstants::versionText(), "ver. 1.0.0");

    struct Case {
        const char *value;
        const char *expected; // nullptr: unset, the service's own address; "": refused
    };
    const Case cases[] = {
        { "", nullptr },
        { "https://127.0.0.1:8443", "https://127.0.0.1:8443" },
        { "https://127.0.0.1:8443/", "https://127.0.0.1:8443" },
        // A bad development address never falls back to the real service.
        { "http://127.0.0.1:8080", "" },
        { "file:///etc/passwd", "" },
        { "https://user:pw@127.0.0.1", "" },
        { "127.0.0.1:8443", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        qputenv("KELDRIX_BASE_URL", c.value);
        const auto base = AppConstants::baseURL();
        // expected is nullptr for unset and an empty string for refused, so refused means a
        // non-null pointer to an empty string.
        const bool refused = c.expected && !*c.expected;
        EXPECT_EQ(base.hasValue(), !refused);
        if (refused)
            EXPECT_FALSE(base.error().isEmpty());
        else
            EXPECT_EQ(base.value(), c.expected ? QString(c.expected) : AppConstants::serviceBaseURL());
    }
    // Unset so later tests get the service's own address.
    qunsetenv("KELDRIX_BASE_URL");
}

} // namespace

TEST(StartupTest, theRunningApplicationMapsNoWebEngineUntilAPageOpens)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // offscreen lets the program run with no display, and a temporary runtime folder keeps this
    // run's runtime files apart from other runs.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    // No service: the version check fails at once and the splash goes on to the login screen;
    // the check's report says when.
    environment.insert("KELDRIX_BASE_URL", "https://127.0.0.1:9");
    environment.remove("KELDRIX_CA_FILE");
    // The debug category is switched on so the version check's report reaches stderr, where the
    // loop below looks for it.
    environment.insert("QT_LOGGING_RULES", "keldrix.app.usecase.debug=true");
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    // The program's path comes from an environment variable; an empty path makes waitForStarted
    // fail.
    app.start(qEnvironmentVariable("KELDRIX_APP"), {});
    ASSERT_TRUE(app.waitForStarted());
    QByteArray errors;
    // stderr is read on each spin and collected, so a message split over several reads is still
    // found.
    const bool checked = kxtest::spinUntil(
        [&] {
            errors += app.readAllStandardError();
            return errors.contains("version check failed");
        },
        std::chrono::seconds(60));
    // Time for the login screen to be built and shown.
    kxtest::spinUntil([] { return false; }, std::chrono::seconds(3));
    // The map is read while the process still runs, and the assertions wait until it has been
    // stopped, so a failed check never leaves the process running.
    QFile maps(QString("/proc/%1/maps").arg(app.processId()));
    const bool read = maps.open(QIODevice::ReadOnly);
    const QByteArray mapped = maps.readAll();
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(30000));
    ASSERT_TRUE(checked) << errors.toStdString();
    ASSERT_TRUE(read);
    // Finding the widgets library shows the map is the application's and was read, so the two
    // absences below mean something.
    EXPECT_TRUE(mapped.contains("libQt6Widgets")) << "not the application's map";
    EXPECT_FALSE(mapped.contains("libQt6WebEngine")) << "the web engine is mapped";
    EXPECT_FALSE(mapped.contains("libkeldrix-web")) << "the web engine module is loaded";
}
