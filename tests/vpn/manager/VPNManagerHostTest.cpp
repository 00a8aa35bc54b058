// The process's VPN manager against the real keldrix-tunneld and a scripted
// provider: what it finds at start-up, the profile it writes, and what each
// way of bringing the VPN down leaves in the host.
//
// The manager reaches the host through the process's shared client, which
// reads KELDRIX_TUNNELD_SOCKET once; so one host serves the whole program, and
// every test starts from a host without profiles and a manager without services.
#include "platform/async/Clock.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/Protocol.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tunnel/config/MainBundle.h"
#include "vpn/ikev2/PersonalVPNManager.h"
#include "vpn/manager/VPNManager.h"

#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

// The bundle identifier is set on MainBundle in SetUp and written into standingConfig. kProvider
// appends ".systemextension" to it. The Load test expects that value as the profile's
// providerBundleIdentifier, and the host fixture files the provider's calls under it.
const QString kBundle = QStringLiteral("net.kxtest.app");
const QString kProvider = kBundle + QStringLiteral(".systemextension");
// Three distinct 32-byte keys let each expectation tell which one landed where. The standing key
// sits in the configuration, the new key is handed to load, and the earlier key is put in the
// keychain store before configure.
const QByteArray kStandingKey(32, 'k');
const QByteArray kNewKey(32, 'n');
const QByteArray kEarlierKey(32, 'e');
// A whole operation of the manager; far above what any of them needs here.
constexpr auto kLimit = std::chrono::seconds(20);

// All callers here keep the default autoConnect of true. Distinct base URL and app name values are
// read back from the saved profile's provider configuration in the Load test.
OpenVPNConfig standingConfig(bool autoConnect = true)
{
    // What the application configures at start-up: no name, no details.
    return OpenVPNConfig({
        .vpnName = QString(),
        .connectInfo = std::nullopt,
        .appName = QStringLiteral("KELDRIX"),
        .bundleID = kBundle,
        .baseURL = QStringLiteral("https://adm.kx.test"),
        .cryptionKey = kStandingKey,
        .os = OSPlatform::macOS,
        .isSystemextension = true,
        .isAutoConnect = autoConnect,
        .secAutoConnect = 0,
        .isDebugMode = false,
    });
}

// These details are handed to load. The Load test reads serverIP back as the protocol's
// serverAddress and accessID as its username.
ConnectModel details()
{
    return ConnectModel { QStringLiteral("198.51.100.7"), QStringLiteral("10.201.0.1"), QStringLiteral("u1"),
        QStringLiteral("secret"), QStringLiteral("client\n") };
}

// Every test works on the process-wide VPNManager::shared(), so its services, current VPN and
// status carry over between tests and loop cases unless reset() clears them.
VPNManager &manager()
{
    return VPNManager::shared();
}

class VPNManagerHostTest : public ::testing::Test {
protected:
    // The host is started once for the suite, and its socket is exported before anything touches
    // HostClient::shared(). The provider's --reply argument is the answer it gives to messages;
    // the Connect test expects that answer back as the connecting case.
    static void SetUpTestSuite()
    {
        s_host = new kxtest::HostFixture;
        s_host->addProvider(kProvider,
            { QStringLiteral("--reply"), QStringLiteral("{\"connecting\":{\"step\":\"done\",\"count\":0}}") });
        // If the host fails to start, the variable stays unset, and every test then stops at
        // SetUp's first assertion.
        if (s_host->start())
            qputenv(kSocketPathVariable.toLatin1().constData(), s_host->socketPath().toUtf8());
    }

    static void TearDownTestSuite()
    {
        // Each test's TearDown has already reset the host, so deleting the fixture here finds no
        // tunnel of the manager's.
        delete s_host;
        s_host = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_host->running()) << "keldrix-tunneld did not come up";
        // This catches a shared client bound to another socket, for example one created before the
        // variable was exported.
        ASSERT_EQ(HostClient::shared().socketPath(), s_host->socketPath());
        // The identifier is set before reset and configure. The Load test expects the keychain's
        // app group to be "group." plus this identifier.
        MainBundle::setIdentifier(kBundle);
        // A fresh temporary directory per test keeps the status file and token key from passing
        // between tests.
        manager().keychain().setBaseDirectory(m_files.path());
        reset();
    }

    void TearDown() override
    {
        // Leaves no tunnel behind, so that no provider outlives the program.
        if (s_host->running())
            reset();
        MainBundle::setIdentifier(QString());
    }

    /// A host without profiles or tunnels and a manager without services, current VPN or status.
    void reset()
    {
        // Auto-advance is turned back on because a test may have stopped time. With it on, any
        // waits stopAll makes pass at once instead of holding up the reset.
        clock.setAutoAdvance(true);
        // A failing stopAll is recorded rather than thrown, so the profile removal and the checks
        // below still run.
        try {
            runTask(manager().stopAll(), kLimit);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "reset: stopAll failed: " << e.what();
        }
        // This removes whatever the host still keeps, including profiles saved through the fixture
        // that the manager never knew of.
        for (const auto &profile : saved())
            runTask(profile->removeFromPreferences(), kLimit);
        // A provider process still alive after its profile is gone counts as a failure of the
        // preceding test.
        EXPECT_TRUE(spinUntil([&] { return providersGone(); })) << "a provider outlived its tunnel";
        EXPECT_EQ(manager().openVPN(), nullptr);
        EXPECT_EQ(manager().ikev2VPN(), nullptr);
        EXPECT_FALSE(manager().current());
        // vpnStatus is set back by hand. The start-up test's "nothing saved" case expects invalid.
        manager().setVpnStatus(VPNStatus::invalid);
        // The fixture's record of provider calls spans the whole suite. For example, with 5 calls
        // recorded, callsSinceReset starts at index 5.
        m_mark = s_host->calls(kProvider).size();
    }

    /// What the host keeps, read over a connection of its own.
    QList<std::shared_ptr<TunnelProviderManager>> saved()
    {
        // This reads over m_reader, a separate client on the same socket, so the test's reads do
        // not queue behind or among the manager's calls on the shared client. No limit is passed
        // here.
        return runTask(TunnelProviderManager::loadAllFromPreferences(&m_reader));
    }

    /// The provider's calls of one kind since the test's reset.
    QList<QJsonObject> callsSinceReset(const QString &call) const
    {
        QList<QJsonObject> result;
        const auto all = s_host->calls(kProvider);
        // Calls recorded before the last reset are skipped; of the rest, only those whose "call"
        // field matches are kept.
        for (qsizetype i = m_mark; i < all.size(); ++i)
            if (all[i].value(QStringLiteral("call")).toString() == call)
                result.append(all[i]);
        return result;
    }

    /// Every provider process the host launched has ended (the host reaps them).
    bool providersGone() const
    {
        // kill with signal 0 sends nothing and only reports whether the pid still exists. A result
        // of 0 means some launched provider is alive.
        for (const auto &launch : s_host->calls(kProvider, QStringLiteral("launch")))
            if (::kill(pid_t(launch.value(QStringLiteral("pid")).toInteger()), 0) == 0)
                return false;
        return true;
    }

    /// Lets a start-up refresh finish: its host calls go over the shared client, whose replies come in order.
    void settleRefresh()
    {
        // This loadAll goes over the shared client after the refresh's calls, so its reply coming
        // back means theirs have come back. The 50 ms spin with a never-true predicate is a plain
        // wait that lets the manager's continuations run.
        runTask(HostClient::shared().call(request::loadAll), kLimit);
        spinUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    /// A profile "S1" of the extension that another client of the same user saved and, when asked, started.
    std::shared_ptr<TunnelProviderManager> profileOfAnotherClient(bool started)
    {
        auto profile = s_host->saveProfile(kProvider);
        if (started) {
            // The tunnel is started over the profile's own connection rather than through the
            // manager, and the wait is for the host to report it connected.
            runTask(profile->connection().startVPNTunnel(), kLimit);
            EXPECT_TRUE(spinUntil([&] { return profile->connection().status() == VPNStatus::connected; }));
        }
        return profile;
    }

    /// The connect path: standing settings, the sub-ID's profile, the tunnel started and connected.
    void connectThroughTheManager(const QString &subID)
    {
        // The order matters: the service exists only after configure's refresh, and settling the
        // refresh keeps it from racing load. connect then needs the profile that load wrote.
        manager().configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
        ASSERT_TRUE(spinUntil([] { return manager().openVPN() != nullptr; }));
        settleRefresh();
        runTask(manager().load(true, details(), subID, kNewKey), kLimit);
        runTask(manager().connect(true), kLimit);
        // runTask inside the predicate polls getStatus afresh on each spin until it reports
        // connected.
        ASSERT_TRUE(spinUntil([] { return runTask(manager().getStatus(true)) == VPNStatus::connected; }));
    }

    // A static shared by every test in the suite; it is set in SetUpTestSuite, before any test
    // object is constructed.
    static inline kxtest::HostFixture *s_host = nullptr;
    // The clock is declared before scopedClock, so it is built before ScopedClock installs it and
    // destroyed after ScopedClock has removed it.
    VirtualClock clock { true };
    ScopedClock scopedClock { clock };
    QTemporaryDir m_files;
    // This is built from s_host's socket path during test construction, which relies on
    // SetUpTestSuite having already created the fixture.
    HostClient m_reader { s_host->socketPath() };
    qsizetype m_mark = 0;
};

TEST_F(VPNManagerHostTest, StartUpRefreshTakesTheProfileTheHostKeeps)
{
    // Each case gives the host's state before configure, and what the refresh must leave: a
    // current VPN or none, the status, and whether the IKEv2 service was made.
    enum class Host { empty, savedOnly, connected };
    struct Case {
        const char *name;
        Host host;
        bool current;
        VPNStatus status;
        bool ikev2Service;
    };
    const Case cases[] = {
        { "nothing saved", Host::empty, false, VPNStatus::invalid, false },
        { "saved, never started", Host::savedOnly, true, VPNStatus::disconnected, true },
        { "connected by another client", Host::connected, true, VPNStatus::connected, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets first, so a profile saved by the previous case is not in the host when
        // this one configures.
        reset();
        std::optional<QDateTime> connectedDate;
        if (c.host != Host::empty) {
            const auto other = profileOfAnotherClient(c.host == Host::connected);
            // connectedDate stays nullopt for a profile never started. The assertion confirms it
            // is set exactly when the tunnel was started.
            connectedDate = other->connection().connectedDate();
            ASSERT_EQ(connectedDate.has_value(), c.host == Host::connected);
        }

        manager().configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
        EXPECT_FALSE(manager().current()) << "the refresh runs after configure returns";
        ASSERT_TRUE(spinUntil([] { return manager().openVPN() != nullptr; }));
        // The wait is made only where the service is expected; with an empty host it never
        // appears, and the wait would just time out.
        if (c.ikev2Service) {
            ASSERT_TRUE(spinUntil([] { return manager().ikev2VPN() != nullptr; }));
        }
        settleRefresh();

        EXPECT_EQ(manager().ikev2VPN() != nullptr, c.ikev2Service);
        EXPECT_EQ(manager().vpnStatus(), c.status);
        ASSERT_EQ(manager().current().has_value(), c.current);
        if (c.current) {
            EXPECT_EQ(manager().current()->type, VPNType::openVPN);
            EXPECT_EQ(manager().current()->subID, QStringLiteral("S1"));
            // For "saved, never started", both sides are nullopt. For the connected case, the
            // manager must take the host's connected date, not the time it found the tunnel.
            EXPECT_EQ(manager().current()->startDate, connectedDate);
            EXPECT_EQ(runTask(manager().getConnectionDate()), connectedDate);
        }
        // Finding the tunnel leaves it running.
        if (c.host == Host::connected) {
            // This is read through m_reader after the refresh, so the status is the host's own and
            // not the manager's copy.
            EXPECT_EQ(saved().at(0)->connection().status(), VPNStatus::connected);
        }
    }
}

TEST_F(VPNManagerHostTest, StartUpRefreshWithTheHostDownEndsWithNothingFound)
{
    // The application may start before the host: the profiles cannot be read, and with them goes any
    // personal VPN, which the same host keeps. The refresh ends quietly after making the tunnel service.
    s_host->stop();
    manager().configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
    // The result is kept before the host restarts, and the 300 ms wait gives the refresh time to
    // end. The host is then restarted ahead of the expectations, so that later tests find it
    // running.
    const bool made = spinUntil([] { return bool(manager().openVPN()); });
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_TRUE(s_host->start());
    EXPECT_TRUE(made);
    EXPECT_FALSE(manager().ikev2VPN());
    EXPECT_FALSE(manager().current());
    EXPECT_EQ(manager().vpnStatus(), VPNStatus::invalid);
}

TEST_F(VPNManagerHostTest, LoadWritesTheSubIDsProfileFromTheStandingSettings)
{
    struct Case {
        const char *name;
        QString subID;
        std::optional<QByteArray> key;
        QByteArray profileKey;
        QByteArray storeKey;
    };
    // With kNewKey, both the profile and the store take the new key. With no key, the profile
    // falls back to the standing key and the store keeps kEarlierKey, which was set before
    // configure.
    const Case cases[] = {
        { "a new key", QStringLiteral("S1"), kNewKey, kNewKey, kNewKey },
        { "no key: the profile keeps the standing key, the store its own", QStringLiteral("S2"), std::nullopt,
            kStandingKey, kEarlierKey },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // This is set before configure, so the second case can show that load without a key leaves
        // the store's key untouched.
        manager().keychain().setTokenCryptKey(SymmetricKey(kEarlierKey));
        manager().configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
        ASSERT_TRUE(spinUntil([] { return manager().openVPN() != nullptr; }));
        settleRefresh();

        runTask(manager().load(true, details(), c.subID, c.key), kLimit);

        const auto profiles = saved();
        // Exactly one profile means load saved the sub-ID's profile once and left no other.
        ASSERT_EQ(profiles.size(), 1);
        const auto &profile = profiles[0]->profile();
        EXPECT_EQ(profile.localizedDescription, c.subID);
        EXPECT_TRUE(profile.enabled);
        EXPECT_TRUE(profile.onDemandEnabled);
        ASSERT_TRUE(profile.protocolConfiguration);
        const auto &protocol = *profile.protocolConfiguration;
        EXPECT_EQ(protocol.providerBundleIdentifier, kProvider);
        EXPECT_EQ(protocol.serverAddress, details().serverIP);
        EXPECT_EQ(protocol.username, details().accessID);
        // secAutoConnect is built as qint64, so the QVariant types match in the map comparison. os
        // is expected as "mac" for OSPlatform::macOS, and vpnName does not appear in the map at
        // all.
        const QVariantMap expected {
            { QStringLiteral("subID"), c.subID },
            { QStringLiteral("secAutoConnect"), QVariant::fromValue<qint64>(0) },
            { QStringLiteral("isDebugMode"), false },
            { QStringLiteral("isSystemextension"), true },
            { QStringLiteral("baseURL"), QStringLiteral("https://adm.kx.test") },
            { QStringLiteral("cryptionKey"), c.profileKey },
            { QStringLiteral("appName"), QStringLiteral("KELDRIX") },
            { QStringLiteral("os"), QStringLiteral("mac") },
        };
        EXPECT_EQ(protocol.providerConfiguration, expected);

        // The new service works on that profile; the standing settings and the current VPN stay as they were.
        ASSERT_NE(manager().openVPN(), nullptr);
        ASSERT_TRUE(manager().openVPN()->current());
        // The service's current profile is the very one the host saved, matched by the host's
        // identifier.
        EXPECT_EQ(manager().openVPN()->current()->identifier(), profiles[0]->identifier());
        // openVPNCofig is the manager's accessor name as it stands; it holds the standing
        // settings, which load leaves unchanged.
        ASSERT_TRUE(manager().openVPNCofig());
        EXPECT_EQ(manager().openVPNCofig()->vpnName, QString());
        EXPECT_EQ(manager().openVPNCofig()->cryptionKey, kStandingKey);
        EXPECT_FALSE(manager().current());
        // The file store shared with the extension is set up for the application's group.
        EXPECT_EQ(manager().keychain().appGroupIdentifier(), QStringLiteral("group.") + kBundle);
        EXPECT_EQ(manager().keychain().appName(), QStringLiteral("KELDRIX"));
        ASSERT_TRUE(manager().keychain().tokenCryptKey());
        EXPECT_EQ(manager().keychain().tokenCryptKey()->bytes(), c.storeKey);
    }
}

TEST_F(VPNManagerHostTest, ConnectRecordsTheStartedTunnelAndForwardsMessages)
{
    manager().configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
    ASSERT_TRUE(spinUntil([] { return manager().openVPN() != nullptr; }));
    settleRefresh();
    runTask(manager().load(true, details(), QStringLiteral("S1"), kNewKey), kLimit);

    // Time stands still until the tunnel is up, so the manager's 3 s wait ends after the connection.
    clock.setAutoAdvance(false);
    bool done = false;
    // The coroutine lambda is called at once with a pointer to done. The assertions that follow
    // rely on connect having set the current VPN before its first suspension.
    auto connecting = [](bool *done) -> QCoro::Task<void> {
        co_await manager().connect(true);
        *done = true;
    }(&done);
    ASSERT_TRUE(manager().current());
    EXPECT_EQ(manager().current()->type, VPNType::openVPN);
    EXPECT_FALSE(manager().current()->subID) << "named only after the wait";
    // This is read over m_reader, so the status check below sees the host's view, independent of
    // the manager's connection.
    const auto profile = saved().at(0);
    ASSERT_TRUE(spinUntil([&] { return profile->connection().status() == VPNStatus::connected; }));
    // The host tells each client of the change on its own connection: wait until the manager's has heard.
    ASSERT_TRUE(spinUntil([&] {
        const auto *service = manager().openVPN();
        return service && service->current() && service->current()->connection().status() == VPNStatus::connected;
    }));
    // Exactly one sleeper on the virtual clock means the manager has reached its wait. Advancing 3
    // s then wakes it.
    ASSERT_TRUE(spinUntil([&] { return clock.sleepers() == 1; }));
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(spinUntil([&] { return done; }));
    clock.setAutoAdvance(true);

    ASSERT_TRUE(manager().current());
    EXPECT_EQ(manager().current()->subID, QStringLiteral("S1"));
    ASSERT_TRUE(profile->connection().connectedDate());
    EXPECT_EQ(manager().current()->startDate, profile->connection().connectedDate());
    EXPECT_EQ(runTask(manager().getConnectionDate()), profile->connection().connectedDate());
    EXPECT_EQ(runTask(manager().getStatus(true)), VPNStatus::connected);
    // Exactly one "start" reached the provider since the reset, so the wait did not start the
    // tunnel again.
    EXPECT_EQ(callsSinceReset(QStringLiteral("start")).size(), 1);

    const auto reply = runTask(manager().openVPNMessage(OpenVPNMessageRequest::status), kLimit);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind(), OpenVPNMessageResponse::Case::connecting);
    const auto messages = callsSinceReset(QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    // The request reaches the provider JSON-encoded, so the string status arrives with its quotes.
    EXPECT_EQ(messages[0].value(QStringLiteral("data")).toString(), QStringLiteral("\"status\""));
}

TEST_F(VPNManagerHostTest, EachStopLeavesTheHostAndTheManagerAsDesigned)
{
    // Who started the tunnel: the manager's own connect; another client before the application started, so the
    // start-up refresh found it; or another client while the manager has no service at all.
    enum class Tunnel { connectedByManager, foundAtStartUp, runningElsewhere };
    enum class Op { disconnect, stopAndRemove, stop, stopAll, remove };
    struct Case {
        const char *name;
        Tunnel tunnel;
        Op op;
        bool profileKept;
        bool tunnelStopped;
        bool currentCleared;
        bool serviceDropped;
        bool statusFileDeleted;
    };
    // The table reads as follows. "stop" keeps the profile with on-demand off. "remove" takes the
    // profile but leaves current, the service and the status file. A disconnect with no services
    // clears only current and leaves the host untouched.
    const Case cases[] = {
        { .name = "disconnect",
            .tunnel = Tunnel::connectedByManager,
            .op = Op::disconnect,
            .profileKept = false,
            .tunnelStopped = true,
            .currentCleared = true,
            .serviceDropped = true,
            .statusFileDeleted = true },
        { .name = "stop and remove",
            .tunnel = Tunnel::connectedByManager,
            .op = Op::stopAndRemove,
            .profileKept = false,
            .tunnelStopped = true,
            .currentCleared = true,
            .serviceDropped = true,
            .statusFileDeleted = true },
        { .name = "stop keeps the profile, on-demand off",
            .tunnel = Tunnel::connectedByManager,
            .op = Op::stop,
            .profileKept = true,
            .tunnelStopped = true,
            .currentCleared = true,
            .serviceDropped = true,
            .statusFileDeleted = true },
        { .name = "reset from the settings",
            .tunnel = Tunnel::connectedByManager,
            .op = Op::stopAll,
            .profileKept = false,
            .tunnelStopped = true,
            .currentCleared = true,
            .serviceDropped = true,
            .statusFileDeleted = true },
        { .name = "remove only removes",
            .tunnel = Tunnel::connectedByManager,
            .op = Op::remove,
            .profileKept = false,
            .tunnelStopped = true,
            .currentCleared = false,
            .serviceDropped = false,
            .statusFileDeleted = false },
        { .name = "disconnect after a restart",
            .tunnel = Tunnel::foundAtStartUp,
            .op = Op::disconnect,
            .profileKept = false,
            .tunnelStopped = true,
            .currentCleared = true,
            .serviceDropped = true,
            .statusFileDeleted = true },
        { .name = "reset without services finds the host's profile",
            .tunnel = Tunnel::runningElsewhere,
            .op = Op::stopAll,
            .profileKept = false,
            .tunnelStopped = true,
            .currentCleared = true,
            .serviceDropped = true,
            .statusFileDeleted = true },
        { .name = "disconnect without services leaves the host alone",
            .tunnel = Tunnel::runningElsewhere,
            .op = Op::disconnect,
            .profileKept = true,
            .tunnelStopped = false,
            .currentCleared = true,
            .serviceDropped = true,
            .statusFileDeleted = false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.tunnel == Tunnel::connectedByManager) {
            connectThroughTheManager(QStringLiteral("S1"));
            // An ASSERT inside connectThroughTheManager only returns from that helper, so a fatal
            // failure is checked here before the case goes on.
            if (HasFatalFailure())
                return;
        } else if (c.tunnel == Tunnel::foundAtStartUp) {
            profileOfAnotherClient(true);
            manager().configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
            // The IKEv2 service appears only when the refresh finds a profile in the host, so
            // waiting for it marks that this refresh has seen the running tunnel.
            ASSERT_TRUE(spinUntil([] { return manager().ikev2VPN() != nullptr; }));
            settleRefresh();
            ASSERT_TRUE(manager().current());
        } else {
            profileOfAnotherClient(true);
            // There is no configure here, so the manager has no service. The current VPN is set by
            // hand with no start date, as a refresh could have left it.
            manager().setCurrent(CurrentVPN { VPNType::openVPN, QStringLiteral("S1"), std::nullopt });
        }
        // The extension left "stop" behind; a stop of the tunnel clears it so that the next start can go ahead.
        manager().keychain().setStatus(QStringLiteral("stop"));
        ASSERT_EQ(manager().keychain().getStatus(), QStringLiteral("stop"));
        const auto watched = saved();
        ASSERT_EQ(watched.size(), 1);
        ASSERT_EQ(watched[0]->connection().status(), VPNStatus::connected);
        const bool hadService = manager().openVPN() != nullptr;

        // Each lambda returns the manager's task when called, and the switch picks which one is
        // run once below.
        std::function<QCoro::Task<void>()> run;
        switch (c.op) {
        case Op::disconnect:
            run = [] { return manager().disconnect(); };
            break;
        case Op::stopAndRemove:
            run = [] { return manager().stopAndRemove(true); };
            break;
        case Op::stop:
            run = [] { return manager().stop(true); };
            break;
        case Op::stopAll:
            run = [] { return manager().stopAll(); };
            break;
        case Op::remove:
            run = [] { return manager().remove(true); };
            break;
        }
        runTask(run(), kLimit);

        const auto profiles = saved();
        ASSERT_EQ(profiles.size(), c.profileKept ? 1 : 0);
        if (c.profileKept) {
            EXPECT_EQ(profiles[0]->identifier(), watched[0]->identifier());
        }
        if (c.tunnelStopped) {
            EXPECT_TRUE(spinUntil([&] { return watched[0]->connection().status() == VPNStatus::disconnected; }));
            EXPECT_TRUE(spinUntil([&] { return providersGone(); }));
            EXPECT_FALSE(callsSinceReset(QStringLiteral("stop")).isEmpty());
        } else {
            // The 100 ms wait gives a stop, had one been sent, time to show in the tunnel's status
            // and the provider's calls.
            spinUntil([] { return false; }, std::chrono::milliseconds(100));
            EXPECT_EQ(watched[0]->connection().status(), VPNStatus::connected);
            EXPECT_TRUE(callsSinceReset(QStringLiteral("stop")).isEmpty());
        }
        if (c.op == Op::stop) {
            EXPECT_FALSE(profiles[0]->profile().onDemandEnabled) << "would bring the tunnel back";
        }
        EXPECT_EQ(!manager().current().has_value(), c.currentCleared);
        // For example, "remove only removes" has serviceDropped false and hadService true, so the
        // service must still exist.
        EXPECT_EQ(manager().openVPN() == nullptr, c.serviceDropped || !hadService);
        EXPECT_EQ(!manager().keychain().getStatus().has_value(), c.statusFileDeleted);
        EXPECT_FALSE(manager().isDisconnecting());
        // Only stopAll and disconnect cover the IKEv2 side as well; in the other operations, the
        // true argument limits them to the tunnel.
        if (c.op == Op::stopAll || c.op == Op::disconnect) {
            EXPECT_EQ(manager().ikev2VPN(), nullptr) << "the IKEv2 pass with no personal configuration succeeds";
        }
    }
}

TEST_F(VPNManagerHostTest, IKEv2StopsWithoutPersonalConfigurationEndQuietlyAndSpareTheTunnel)
{
    // Only the kind asked for goes down: the OpenVPN tunnel runs on, and nothing waits for a charon that is not there.
    enum class Op { stopAndRemove, stop, remove, disableOnDemand };
    struct Case {
        const char *name;
        Op op;
        bool serviceDropped;
        bool currentCleared;
    };
    const Case cases[] = {
        { "stop and remove", Op::stopAndRemove, true, true },
        { "stop", Op::stop, true, true },
        { "remove", Op::remove, false, false },
        { "on-demand off", Op::disableOnDemand, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const auto tunnel = profileOfAnotherClient(true);
        // With a profile in the host, the start-up refresh also makes the IKEv2 service.
        manager().configure({ .ikev2AutoConnect = true, .openVPNConfig = standingConfig(), .isDebugMode = false });
        ASSERT_TRUE(spinUntil([] { return manager().ikev2VPN() != nullptr; }));
        settleRefresh();
        ASSERT_TRUE(manager().current());

        std::function<QCoro::Task<void>()> run;
        switch (c.op) {
        case Op::stopAndRemove:
            // With false, these calls act on the IKEv2 side. getStatus(false) below reads that
            // side's status and finds nothing saved.
            run = [] { return manager().stopAndRemove(false); };
            break;
        case Op::stop:
            run = [] { return manager().stop(false); };
            break;
        case Op::remove:
            run = [] { return manager().remove(false); };
            break;
        case Op::disableOnDemand:
            run = [] { return manager().disableOnDemand(false); };
            break;
        }
        runTask(run(), kLimit);

        // stop and stopAndRemove drop the IKEv2 service and clear current. remove and
        // disableOnDemand keep both.
        EXPECT_EQ(manager().ikev2VPN() == nullptr, c.serviceDropped);
        EXPECT_EQ(!manager().current().has_value(), c.currentCleared);
        EXPECT_NE(manager().openVPN(), nullptr);
        // Nothing was saved, and nothing is created: switching on-demand off leaves no blank configuration.
        EXPECT_EQ(runTask(manager().getStatus(false)), VPNStatus::invalid);
        // After the 100 ms wait, the OpenVPN tunnel is still connected, its profile is still the
        // only one kept, and no stop reached the provider.
        spinUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(tunnel->connection().status(), VPNStatus::connected);
        EXPECT_EQ(saved().size(), 1);
        EXPECT_TRUE(callsSinceReset(QStringLiteral("stop")).isEmpty());
    }
}

TEST_F(VPNManagerHostTest, ALostHostLinkLeavesThePersonalStatusInvalidUntilReloaded)
{
    // After a host restart nothing is known of the personal VPN: the cached status must not keep claiming it.
    reset();
    auto &personalVPN = PersonalVPNManager::shared();
    // The profile is loaded first, then edited in place through profile() and saved. The host then
    // keeps a personal profile that was never started, hence disconnected.
    runTask(personalVPN.loadFromPreferences(), kLimit);
    personal::IKEv2ProtocolRecord protocol;
    protocol.serverAddress = QStringLiteral("192.0.2.1");
    protocol.remoteIdentifier = QStringLiteral("192.0.2.1");
    protocol.username = QStringLiteral("alice");
    personalVPN.profile().protocolConfiguration = protocol;
    personalVPN.profile().localizedDescription = QStringLiteral("S1");
    runTask(personalVPN.saveToPreferences(), kLimit);
    ASSERT_EQ(personalVPN.status(), VPNStatus::disconnected);

    bool lost = false;
    // The guard is the connection's context object, so the slot, which captures the local lost, is
    // disconnected when guard leaves scope.
    QObject guard;
    QObject::connect(&HostClient::shared(), &HostClient::linkLost, &guard, [&] { lost = true; });
    s_host->stop();
    EXPECT_TRUE(spinUntil([&] { return lost; }));
    // This is checked right after the link is lost and before any reload; the cached disconnected
    // status must not survive.
    EXPECT_EQ(personalVPN.status(), VPNStatus::invalid);
    ASSERT_TRUE(s_host->start());

    // Only a fresh load over the restarted host restores the disconnected status.
    runTask(personalVPN.loadFromPreferences(), kLimit);
    EXPECT_EQ(personalVPN.status(), VPNStatus::disconnected);
    // The personal profile saved here is removed before the test ends, so the next test starts
    // with a host without profiles.
    runTask(personalVPN.removeFromPreferences(), kLimit);
}

} // namespace
