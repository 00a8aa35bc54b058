// The application's connect attempt, its cancel and its quit against a tunnel host that stops answering
// (as one stopped with SIGSTOP does: its socket still takes every request): the real VPN manager and
// attempt, a stand-in host that keeps profiles and can be held and released.
//
// The VPN manager reaches the host through the process's shared client, which reads
// KELDRIX_TUNNELD_SOCKET once: one stand-in serves the whole program.
#include "app/state/VPNAttemptState.h"
#include "platform/async/Clock.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/Protocol.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInHost.h"
#include "vpn/connect/ConnectFailure.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/connect/ConnectWebApi.h"
#include "vpn/manager/VPNManager.h"
#include "vpn/types/ConnectionNotification.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace kx;
using namespace kx::hostlink;
using kxtest::spinUntil;

namespace {

// The web API answers at once: the connection details are handed out.
class AnsweringApi : public ConnectWebApi {
public:
    int infoRequests = 0;

    QCoro::Task<BodyModel<CodeMessageModel>> requestTerminateRequest(
        QString, std::optional<QString>, APIVersion, CancelToken) override
    {
        co_return BodyModel<CodeMessageModel> { true, {} };
    }
    QCoro::Task<BodyModel<ConnectModel>> requestConnectInfo(
        QString, QString, std::optional<QString>, APIVersion, CancelToken) override
    {
        ++infoRequests;
        ConnectModel info;
        info.publicIP = QStringLiteral("198.51.100.7");
        info.serverIP = QStringLiteral("10.201.0.1");
        info.accessID = QStringLiteral("u1");
        info.accessPassword = QStringLiteral("secret");
        co_return BodyModel<ConnectModel> { true, info };
    }
    QCoro::Task<void> requestTerminated(QString, APIVersion) override { co_return; }
    QCoro::Task<void> requestErrorReport(ErrorReportType, APIVersion) override { co_return; }
    QCoro::Task<void> requestErrorReport(QString, QString, ServiceModel, QString, QString, APIVersion) override
    {
        co_return;
    }
};

// The host's side of the profile requests, as far as an attempt and its stop use them. Tunnels never come
// up here: a started tunnel stays "connecting" until it is stopped or removed.
class ProfileKeeper {
public:
    std::map<QString, QJsonObject> profiles;

    std::optional<QJsonObject> answer(const QString &request, const QJsonObject &body)
    {
        const QString id = body.value(key::identifier).toString();
        if (request == request::loadAll) {
            QJsonArray list;
            for (const auto &[identifier, profile] : profiles)
                list.append(profile);
            return QJsonObject { { key::profiles, list } };
        }
        if (request == request::save) {
            QJsonObject profile = body.value(key::profile).toObject();
            if (profile.value(key::identifier).toString().isEmpty())
                profile.insert(key::identifier, QStringLiteral("p%1").arg(++m_saved));
            const QString identifier = profile.value(key::identifier).toString();
            profile.insert(key::connection, profiles[identifier].value(key::connection));
            profiles[identifier] = profile;
            return QJsonObject { { key::profile, profile } };
        }
        if (request == request::load)
            return QJsonObject { { key::profile, profiles[id] } };
        if (request == request::start || request == request::stop)
            setStatus(id, request == request::start ? VPNStatus::connecting : VPNStatus::disconnected);
        if (request == request::remove)
            profiles.erase(id);
        return QJsonObject {};
    }

private:
    void setStatus(const QString &id, VPNStatus status)
    {
        if (profiles.count(id))
            profiles[id].insert(key::connection, QJsonObject { { key::status, int(status) } });
    }
    int m_saved = 0;
};

OpenVPNConfig standingConfig()
{
    return OpenVPNConfig({
        .vpnName = QString(),
        .connectInfo = std::nullopt,
        .appName = QStringLiteral("KELDRIX"),
        .bundleID = QStringLiteral("net.kxtest.app"),
        .baseURL = QStringLiteral("https://adm.kx.test"),
        .cryptionKey = QByteArray(32, 'k'),
        .os = OSPlatform::macOS,
        .isSystemextension = true,
        .isAutoConnect = true, // on-demand on: what a stop must end first
        .secAutoConnect = 0,
        .isDebugMode = false,
    });
}

class StuckHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_host = new kxtest::StandInHost;
        s_keeper = new ProfileKeeper;
        qputenv(kSocketPathVariable.toLatin1().constData(), s_host->path().toUtf8());
        s_host->answerWith([](const QString &request, const QJsonObject &body) -> std::optional<QJsonObject> {
            if (request == request::subscribe)
                return QJsonObject {};
            return s_keeper->answer(request, body);
        });
    }

    static void TearDownTestSuite()
    {
        delete s_host;
        delete s_keeper;
    }

    void SetUp() override
    {
        ASSERT_EQ(HostClient::shared().socketPath(), s_host->path());
        // The standing settings of start-up; the services themselves come and go with the tests.
        runAgain();
        NotificationCenter::shared().observe(
            ConnectionNotification::connectVPNStatus, &m_observer, [this](const Notification &notification) {
                const auto status = ConnectionNotification::status(notification);
                if (status == ConnectVPNStatus::connecting)
                    ++connectingPosts;
                if (status == ConnectVPNStatus::disconnected)
                    lastFailure = notification.userInfo.value(ConnectionNotification::errorKey);
            });
    }

    void TearDown() override
    {
        // Nothing of this test's attempts goes on into the next.
        s_host->release();
        if (attempts().vpn().hasUnfinished())
            attempts().vpn().abandon();
        EXPECT_TRUE(spinUntil([&] { return !attempts().vpn().hasUnfinished(); }, std::chrono::seconds(30)));
        kxtest::runTask(manager().disconnect(), std::chrono::seconds(30));
    }

    void start()
    {
        ServiceModel service;
        service.subID = QStringLiteral("sub-1");
        service.serviceType = VPNServiceType::staticVPN;
        attempts().start(VPNType::openVPN, QStringLiteral("sub-1"), service, QByteArray(32, 'n'));
    }

    /// The manager holds the tunnel service, as after start-up: an attempt's first step (the stop of what
    /// was there) asks the host before the details are handed out.
    void holdTheService()
    {
        manager().configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
        ASSERT_TRUE(spinUntil([&] { return manager().openVPN() != nullptr; }));
        // Replies come in order: this one's means the start-up reads before it are answered.
        kxtest::runTask(HostClient::shared().call(request::loadAll), std::chrono::seconds(20));
    }

    static inline kxtest::StandInHost *s_host = nullptr;
    static inline ProfileKeeper *s_keeper = nullptr;
    VirtualClock clock { true };
    ScopedClock scopedClock { clock };
    AnsweringApi api;
    VPNManager &manager() { return *m_manager; }
    VPNAttemptState &attempts() { return *m_attempts; }
    /// The manager and the attempt made anew, as by a new run of the application: a quit is for good.
    void runAgain()
    {
        m_attempts.reset();
        m_manager.emplace();
        m_attempts.emplace(*m_manager,
            std::make_unique<ConnectVPN>(
                *m_manager, api, [] { return std::optional<QString>(QStringLiteral("00:11:22:33:44:55")); }),
            nullptr);
        holdTheService();
    }
    std::optional<VPNManager> m_manager;
    std::optional<VPNAttemptState> m_attempts;
    QObject m_observer;
    int connectingPosts = 0;
    QVariant lastFailure;
};

TEST_F(StuckHostTest, ACancelledAttemptIsOverAtOnceAndTheNextConnectStartsANewOne)
{
    struct Case {
        const char *name;
        QString holdAt; // empty: the host is stopped before the attempt starts
        bool detailsHandedOut;
    };
    const Case cases[] = {
        { "stopped before the details were handed out", QString(), false },
        { "stopped while the profile is written", request::save, true },
        { "stopped while the tunnel starts", request::start, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.detailsHandedOut)
            holdTheService();
        const int infoBefore = api.infoRequests;
        const qsizetype readBefore = s_host->requests().size();
        if (c.holdAt.isEmpty())
            s_host->hold();
        else
            s_host->holdAt(c.holdAt);
        start();
        ASSERT_TRUE(spinUntil([&] { return s_host->isHolding() && s_host->requests().size() > readBefore; }));
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
        ASSERT_TRUE(attempts().isRunning());
        EXPECT_EQ(api.infoRequests > infoBefore, c.detailsHandedOut);

        // "취소" in the connecting popup.
        NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel);
        EXPECT_TRUE(spinUntil([&] { return !attempts().isRunning(); }, std::chrono::seconds(2)))
            << "the cancelled attempt still counts as running";

        // The host still does not answer: the next "연결하기" starts a new attempt all the same.
        const int connectingBefore = connectingPosts;
        start();
        EXPECT_TRUE(spinUntil([&] { return connectingPosts > connectingBefore; }, std::chrono::seconds(2)));
        EXPECT_TRUE(attempts().isRunning());

        // Cleared for the next case: the second attempt cancelled too, the host woken, every stop ended.
        NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel);
        s_host->release();
        ASSERT_TRUE(spinUntil([&] { return !attempts().vpn().hasUnfinished(); }, std::chrono::seconds(30)));
    }
}

// A logout during a connect ends the attempt without a word while the host still holds its save: the screens
// learn at once that no attempt runs, not only once the save is answered.
TEST_F(StuckHostTest, AnAttemptEndedWithoutAWordIsToldOverAtOnce)
{
    s_host->holdAt(request::save);
    start();
    ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));
    ASSERT_TRUE(attempts().isRunning());
    int told = 0;
    QObject listener;
    QObject::connect(&attempts(), &VPNAttemptState::runningChanged, &listener, [&] { ++told; });

    ASSERT_TRUE(attempts().abandon());
    EXPECT_FALSE(attempts().isRunning());
    EXPECT_GE(told, 1) << "no longer running, and nobody told";
    EXPECT_TRUE(attempts().vpn().hasUnfinished()) << "the save is still held";
}

TEST_F(StuckHostTest, ACancelledTunnelIsLeftWithoutOnDemandBeforeItIsStopped)
{
    for (const QString &holdAt : { request::save, request::start }) {
        SCOPED_TRACE(holdAt.toStdString());
        const qsizetype readBefore = s_host->requests().size();
        s_host->holdAt(holdAt);
        start();
        ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));
        NotificationCenter::shared().post(ConnectionNotification::connectVPNCancel);
        ASSERT_TRUE(spinUntil([&] { return !attempts().isRunning(); }));
        // The host wakes up and takes everything it was sent, the held request first.
        s_host->release();
        ASSERT_TRUE(spinUntil([&] { return !attempts().vpn().hasUnfinished(); }, std::chrono::seconds(30)));

        // Nothing is left that the host would start on demand.
        for (const auto &[identifier, profile] : s_keeper->profiles)
            EXPECT_FALSE(profile.value(QStringLiteral("onDemandEnabled")).toBool()) << identifier.toStdString();
        // Every stop the host was asked for came after that tunnel's on-demand was switched off.
        std::map<QString, bool> onDemand;
        const auto &requests = s_host->requests();
        for (qsizetype i = readBefore; i < requests.size(); ++i) {
            const auto &request = requests[i];
            if (request.name == request::save) {
                const QJsonObject profile = request.body.value(key::profile).toObject();
                onDemand[profile.value(key::identifier).toString()]
                    = profile.value(QStringLiteral("onDemandEnabled")).toBool();
            }
            if (request.name == request::stop) {
                const QString identifier = request.body.value(key::identifier).toString();
                EXPECT_FALSE(onDemand[identifier]) << "stopped with on-demand on: " << identifier.toStdString();
            }
        }
    }
}

TEST_F(StuckHostTest, QuitGivesUpOnAStopTheHostDoesNotAnswer)
{
    s_host->holdAt(request::save);
    start();
    ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));
    // The quit's wait ends (false: the stop is still under way), so that the process can end.
    bool ended = true;
    EXPECT_NO_THROW(ended = kxtest::runTask(attempts().endForQuit(), std::chrono::seconds(20)));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(attempts().isRunning());
}

// Quit while connecting, with a host that takes every request and answers none (stopped with SIGSTOP): the
// stops of both kinds, each followed by its profile's removal, are in the host's socket by the time the quit
// gives up, the attempt's kind first, so that the host finds them behind the start it read once it resumes.
// Nothing is asked of it first, and on-demand is not switched off on the way: the removal takes it along.
TEST_F(StuckHostTest, QuitWritesBothStopsBeforeTheHostAnswersAny)
{
    const QString personalStop = QStringLiteral("personal.stop");
    const QStringList tunnel { request::stop, request::remove };
    struct Case {
        const char *name;
        QString holdAt;
        bool linkLost; // the host closed the link: the next one's subscribe is unanswered at quit
        std::optional<VPNType> stopFirst; // the manager's quit stop asked directly, that kind first
        QStringList stops; // in the order the host reads them
    };
    const Case cases[] = {
        { "the tunnel is starting", request::start, false, std::nullopt, tunnel + QStringList { personalStop } },
        { "the profile's save is unanswered: no tunnel to name", request::save, false, std::nullopt, { personalStop } },
        { "behind the subscribe of a link made again", request::start, true, std::nullopt,
            tunnel + QStringList { personalStop } },
        { "the personal VPN named first", request::start, false, VPNType::ikev2,
            QStringList { personalStop } + tunnel },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s_host->holdAt(c.holdAt);
        start();
        ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));
        QPointer<QLocalSocket> link = s_host->requests().back().connection;
        if (c.linkLost) {
            const int connections = s_host->connections();
            link->abort();
            // The attempt's stop after the failed start connects again; the host reads its subscribe only.
            ASSERT_TRUE(spinUntil([&] {
                return s_host->connections() > connections && s_host->requests().back().name == request::subscribe;
            }));
            link = s_host->requests().back().connection;
        }
        const qsizetype readBefore = s_host->requests().size();

        std::optional<QCoro::Task<void>> direct;
        bool ended = true;
        if (c.stopFirst) {
            attempts().vpn().abandon();
            direct.emplace(manager().stopForQuit(*c.stopFirst));
        } else {
            EXPECT_NO_THROW(ended = kxtest::runTask(attempts().endForQuit(), std::chrono::seconds(20)));
            EXPECT_FALSE(ended) << "the host answered nothing, yet the quit's stop ended";
        }
        // Only what the kernel already holds: no turn of the event loop lets the client write more.
        QStringList read;
        for (int waits = 0; read.size() < c.stops.size() && waits < 20; ++waits) {
            for (qsizetype i = readBefore; i < s_host->requests().size(); ++i) {
                const auto &request = s_host->requests()[i];
                if (request.connection == link && c.stops.contains(request.name) && !read.contains(request.name))
                    read << request.name;
            }
            if (read.size() < c.stops.size() && link)
                link->waitForReadyRead(100);
        }
        EXPECT_EQ(read, c.stops);
        for (qsizetype i = readBefore; i < s_host->requests().size(); ++i) {
            EXPECT_NE(s_host->requests()[i].name, request::loadAll) << "the quit asked the host before its stops";
            EXPECT_NE(s_host->requests()[i].name, request::save) << "the quit switched on-demand off first";
        }

        // The host resumes: everything it read is answered and every stop ends.
        s_host->release();
        if (direct)
            kxtest::runTask(std::move(*direct), std::chrono::seconds(30));
        ASSERT_TRUE(spinUntil([&] { return !attempts().vpn().hasUnfinished(); }, std::chrono::seconds(30)));
        kxtest::runTask(manager().disconnect(), std::chrono::seconds(30));
        runAgain();
    }
}

// A host that answers late (every request some 3 s after it came): the quit comes while the profile's save
// waits for its answer, and that answer, which names the new profile, comes during the quit's wait. The
// profile is stopped and removed all the same; nothing saved by the attempt stays.
TEST_F(StuckHostTest, AProfileSavedDuringTheQuitsWaitIsStoppedAndRemoved)
{
    std::set<QString> kept;
    for (const auto &[identifier, profile] : s_keeper->profiles)
        kept.insert(identifier);
    s_host->holdAt(request::save);
    start();
    ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));
    const qsizetype quitFrom = s_host->requests().size();

    // The quit's bound passes only when the test moves the clock; the host answers, the save first, once
    // the quit's own stops are in and 3 s went by.
    clock.setAutoAdvance(false);
    QTimer lateHost;
    lateHost.callOnTimeout([&] {
        for (qsizetype i = quitFrom; i < s_host->requests().size(); ++i) {
            if (s_host->requests()[i].name == QStringLiteral("personal.stop")) {
                lateHost.stop();
                clock.advance(std::chrono::seconds(3));
                s_host->release();
                return;
            }
        }
    });
    lateHost.start(5);
    bool ended = false;
    QTimer watchdog; // a quit that never ends fails here, not in CTest
    watchdog.callOnTimeout([&] { clock.advance(VPNAttemptState::quitWait); });
    watchdog.start(20000);
    EXPECT_NO_THROW(ended = attempts().finishQuit());
    clock.setAutoAdvance(true);
    EXPECT_TRUE(ended);

    // The host read the stop of the profile it saved, then its removal.
    QString saved;
    std::optional<qsizetype> stopAt;
    ASSERT_TRUE(spinUntil([&] {
        for (qsizetype i = quitFrom; i < s_host->requests().size(); ++i) {
            const auto &request = s_host->requests()[i];
            const QString identifier = request.body.value(key::identifier).toString();
            if (kept.count(identifier))
                continue;
            if (request.name == request::stop && !stopAt) {
                stopAt = i;
                saved = identifier;
            }
            if (request.name == request::remove && stopAt && identifier == saved)
                return true;
        }
        return false;
    })) << "no removal of the saved profile after its stop";
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_EQ(s_keeper->profiles.count(saved), 0u) << "the saved profile stays";
}

// Two termination requests a second apart (SIGTERM twice, Ctrl-C twice, "종료" chosen twice) during a quit
// whose stop the host does not answer: the second changes nothing, and the quit waits out its bound.
TEST_F(StuckHostTest, ASecondQuitRequestDoesNotCutTheQuitsWaitShort)
{
    s_host->holdAt(request::save);
    start();
    ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));

    // The first request ends the application's event loop, as in the program.
    QTimer::singleShot(0, [] { VPNAttemptState::requestQuit(); });
    QTimer watchdog;
    watchdog.callOnTimeout([] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    ASSERT_EQ(QCoreApplication::exec(), 0);
    watchdog.stop();

    const auto secondRequest = [](Duration after) -> QCoro::Task<void> {
        co_await Clock::shared().sleep(after);
        VPNAttemptState::requestQuit();
    };
    auto second = secondRequest(std::chrono::seconds(1));
    const Duration quitFrom = clock.now();
    bool ended = true;
    EXPECT_NO_THROW(ended = attempts().finishQuit());
    EXPECT_FALSE(ended) << "the host answered nothing, yet the quit's stop ended";
    EXPECT_GE(clock.now() - quitFrom, VPNAttemptState::quitWait) << "the quit's wait was cut short";
}

TEST_F(StuckHostTest, AHostOverItsLimitEndsTheAttemptWithItsError)
{
    // The host refuses the profile's write at once: over its requests in flight.
    s_host->answerWith([](const QString &request, const QJsonObject &body) -> std::optional<QJsonObject> {
        if (request == request::subscribe)
            return QJsonObject {};
        if (request == request::save)
            return std::nullopt;
        return s_keeper->answer(request, body);
    });
    const qsizetype readBefore = s_host->requests().size();
    start();
    ASSERT_TRUE(spinUntil([&] {
        for (qsizetype i = readBefore; i < s_host->requests().size(); ++i)
            if (s_host->requests()[i].name == request::save)
                return true;
        return false;
    }));
    for (qsizetype i = readBefore; i < s_host->requests().size(); ++i)
        if (s_host->requests()[i].name == request::save)
            kxtest::StandInHost::replyError(s_host->requests()[i],
                PlatformError(
                    HostError::domain, HostError::limitExceeded, QStringLiteral("too many requests in flight"))
                    .toJson());
    ASSERT_TRUE(spinUntil([&] { return !attempts().vpn().hasUnfinished(); }, std::chrono::seconds(30)));
    ASSERT_EQ(lastFailure.metaType(), QMetaType::fromType<ConnectFailure>());
    bool limit = false;
    try {
        std::rethrow_exception(lastFailure.value<ConnectFailure>().error);
    } catch (const PlatformError &error) {
        limit = error.is(HostError::domain, HostError::limitExceeded);
    } catch (...) { }
    EXPECT_TRUE(limit);
    s_host->answerWith([](const QString &request, const QJsonObject &body) -> std::optional<QJsonObject> {
        if (request == request::subscribe)
            return QJsonObject {};
        return s_keeper->answer(request, body);
    });
}

} // namespace
