// The provider's entry points and connect loop against the fake web API on
// loopback, with a recording system underneath and a virtual clock.

#include "tunnel/provider/PacketTunnelProvider.h"

#include "platform/async/Clock.h"
#include "tests/fakeapi/FakeWebApi.h"
#include "tests/support/RunTask.h"
#include "tests/tunnel/provider/RecordingPlatform.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/device/DeviceID.h"

#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kx;
using namespace std::chrono_literals;
using kxtest::FakeWebApi;
using kxtest::RecordingPlatform;
using kxtest::Route;

namespace {

const QByteArray kProfile = "client\ndev tun\nremote 127.0.0.1 1\nauth-user-pass\n";

// Wraps data in the web API's reply envelope, so envelope(true, "{}") gives
// {"status":true,"data":{}}. The data is spliced in raw, so it must already be valid JSON.
QByteArray envelope(bool status, const QByteArray &data)
{
    return "{\"status\":" + QByteArray(status ? "true" : "false") + ",\"data\":" + data + "}";
}

// Builds the service detail reply for sub-ID S1. The type argument fills srvType and ended picks
// serviceEndedYn "Y" or "N"; these are the two values the connect-loop cases vary.
QByteArray service(const char *type, bool ended)
{
    return envelope(true,
        QByteArray(R"({"no":1,"subId":"S1","srvType":")") + type + R"(","pubIp":"198.51.100.7","serviceEndedYn":")"
            + (ended ? "Y" : "N") + "\"}");
}

// Builds a connect reply whose cert field carries the profile. Each newline becomes the two
// characters \n so the profile fits inside a JSON string. No other character is escaped, so
// profiles passed here must not contain quotes or backslashes.
QByteArray connectInfo(const QByteArray &profile = kProfile)
{
    QByteArray escaped = profile;
    escaped.replace("\n", "\\n");
    return envelope(
        true, R"({"pip":"198.51.100.7","sip":"127.0.0.1","aid":"u1","apw":"pw","cert":")" + escaped + "\"}");
}

// Holds a successful default answer for each of the six endpoints the start path can call. A case
// replaces single routes first, then all() hands the whole set to the fake API.
struct Answers {
    Route version = Route::on("GET", "/api/v1/config/version/mac")
                        .reply(200, envelope(true, R"({"platform":"mac","version":"1"})"));
    Route restart
        = Route::on("GET", "/api/v1/app/restart/status").reply(200, envelope(true, R"({"code":"","message":""})"));
    Route detail = Route::on("GET", "/api/v2/app/service/S1").reply(200, service("static", false));
    Route terminate
        = Route::on("POST", "/api/v2/app/terminate").reply(200, envelope(true, R"({"code":"","message":""})"));
    Route connect = Route::on("POST", "/api/v2/app/connect").reply(200, connectInfo());
    Route terminated
        = Route::on("POST", "/api/v2/app/terminated").reply(200, envelope(true, R"({"code":"","message":""})"));
    QList<Route> all() const { return { version, restart, detail, terminate, connect, terminated }; }
};

class PacketTunnelProviderTest : public testing::Test {
protected:
    // One fake API serves the whole suite. SetUp clears its log instead of restarting it, so every
    // test must install its own routes.
    static void SetUpTestSuite()
    {
        api = new FakeWebApi();
        api->start();
        // The provider uses the process's shared session: make it trust the fake API.
        QSslConfiguration::setDefaultConfiguration(api->sslConfiguration());
    }
    static void TearDownTestSuite()
    {
        delete api;
        api = nullptr;
    }

    // Besides running before each test, this is also called by hand at the end of each case in
    // StartThatMayNotGoAheadIsCancelledWithoutACall. That call restores a configuration or server
    // value the case removed; writing the sysfs files again over the old ones is harmless.
    void SetUp() override
    {
        MainBundle::setIdentifier(QStringLiteral("net.kxtest.app.systemextension"));
        // A machine with one Ethernet card, at an index no real interface has, so the
        // kernel reports no permanent address for it and the address below counts.
        const QString net = sysfs.filePath("class/net/eth0");
        QDir().mkpath(net + "/device");
        for (const auto &[name, value] : { std::pair { "type", "1\n" }, std::pair { "ifindex", "999999\n" },
                 std::pair { "address", "02:00:00:00:00:01\n" } }) {
            QFile file(net + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(value);
        }
        // Device-ID lookup reads this fake tree until TearDown points it back at /sys. The address
        // written above therefore becomes the deviceId that the start requests carry.
        setDeviceIDSysfsRoot(sysfs.path());
        // cryptionKey matches the key that makeProvider gives the keychain, so the provider can
        // open the sealed refresh token. baseURL sends every request to the fake API.
        platform.configuration = QVariantMap {
            { "subID", QStringLiteral("S1") },
            { "appName", QStringLiteral("KELDRIX") },
            { "baseURL", api->baseURL().toString() },
            { "os", QStringLiteral("mac") },
            { "isDebugMode", true },
            { "cryptionKey", QByteArray(32, 'k') },
        };
        // Clearing the log leaves only this test's requests for sentPaths and requests() to read.
        api->clearLog();
    }

    void TearDown() override { setDeviceIDSysfsRoot(QStringLiteral("/sys")); }

    std::unique_ptr<PacketTunnelProvider> makeProvider()
    {
        PacketTunnelProvider::Options options;
        // The adapter runs the program named by KX_IDLE_ENGINE, which comes from the build. Its
        // runtime directory is a temporary folder that is deleted with the fixture.
        options.adapter.program = QStringLiteral(KX_IDLE_ENGINE);
        options.adapter.runtimeDirectory = runtime.path();
        auto provider = std::make_unique<PacketTunnelProvider>(platform, options);
        // Keychain files go under the shared temporary directory, which is also where statusFile
        // looks.
        provider->keychain.setBaseDirectory(shared.path() + "/");
        // The session the application left: a sealed refresh token under the profile's key.
        provider->keychain.initialize(
            QStringLiteral("KELDRIX"), QStringLiteral("group.net.kxtest.app"), QByteArray(32, 'k'), false);
        provider->keychain.saveRefreshToken(QStringLiteral("rt-1"));
        return provider;
    }

    QByteArray statusFile() const
    {
        QFile file(shared.filePath("net.kxtest.app/" + QString::number(::geteuid()) + "/status.data"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // Returns the request paths in the order the fake API logged them, for comparing the call
    // sequence of a start.
    QStringList sentPaths() const
    {
        QStringList paths;
        for (const auto &request : api->requests())
            paths << request.path;
        return paths;
    }

    static QByteArray statusReply(PacketTunnelProvider &provider)
    {
        // The reply starts as "<no call>" so an untouched value shows the completion never ran. A
        // nullopt reply becomes "<no data>".
        std::optional<QByteArray> reply = QByteArray("<no call>");
        provider.handleAppMessage("\"status\"", [&](std::optional<QByteArray> data) { reply = data; });
        return reply.value_or("<no data>");
    }

    // Declared as an inline static member, so the pointer is defined in the class and shared by
    // every test of the suite.
    static inline FakeWebApi *api = nullptr;
    QTemporaryDir sysfs, shared, runtime;
    RecordingPlatform platform;
    // The true argument turns auto-advance on, so waits pass at once until a test switches it off.
    // scopedClock is declared after clock, so it is built from an already constructed clock and
    // destroyed before it.
    VirtualClock clock { true };
    ScopedClock scopedClock { clock };
};

// Each case replaces some answers and runs a full start. It then checks the requests sent, the
// status reply, the status file, how many cancels the platform saw and any exit statuses.
TEST_F(PacketTunnelProviderTest, ConnectLoopOutcomes)
{
    const QString version = "/api/v1/config/version/mac", restart = "/api/v1/app/restart/status",
                  detail = "/api/v2/app/service/S1", terminate = "/api/v2/app/terminate",
                  connect = "/api/v2/app/connect", terminated = "/api/v2/app/terminated";
    struct Case {
        const char *name;
        std::function<void(Answers &)> answers;
        QStringList paths;
        QByteArray status;
        QByteArray statusFile;
        size_t cancels;
        std::vector<int> exits;
    };
    // When every answer succeeds, the loop sends five requests, reports step done and leaves the
    // status file idle. Refusals and 401 cancel the tunnel once and write stop. A 500 instead
    // exits with status 0 and leaves the status at the failing step.
    const Case cases[] = {
        { "connect started", [](Answers &) {}, { version, restart, detail, terminate, connect },
            R"({"connecting":{"step":"done","count":0}})", "idle", 0, {} },
        { "restart refused",
            [](Answers &a) {
                a.restart = Route::on("GET", a.restart.path).reply(200, envelope(false, R"({"code":"","message":""})"));
            },
            { version, restart }, R"({"stop":{}})", "stop", 1, {} },
        { "ended dynamic service",
            [](Answers &a) { a.detail = Route::on("GET", a.detail.path).reply(200, service("dynamic", true)); },
            { version, restart, detail, terminated }, R"({"stop":{}})", "stop", 1, {} },
        { "terminate refused",
            [](Answers &a) {
                a.terminate = Route::on("POST", a.terminate.path)
                                  .reply(200, envelope(false, R"({"code":"E1","message":"busy"})"));
            },
            { version, restart, detail, terminate }, R"({"stop":{}})", "stop", 1, {} },
        { "unauthorized, renewal fails", [](Answers &a) { a.restart = Route::on("GET", a.restart.path).reply(401); },
            { version, restart, restart }, R"({"stop":{}})", "stop", 1, {} },
        { "web API fails before the service",
            [](Answers &a) { a.restart = Route::on("GET", a.restart.path).reply(500); }, { version, restart },
            R"({"connecting":{"step":"restart","count":0}})", "idle", 0, { 0 } },
        { "web API fails after a dynamic service",
            [](Answers &a) {
                // A dynamic service that has not ended goes on to terminate. When terminate then
                // fails with 500, the loop still posts terminated before it exits.
                a.detail = Route::on("GET", a.detail.path).reply(200, service("dynamic", false));
                a.terminate = Route::on("POST", a.terminate.path).reply(500);
            },
            { version, restart, detail, terminate, terminated }, R"({"connecting":{"step":"terminate","count":0}})",
            "idle", 0, { 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        c.answers(answers);
        api->setRoutes(answers.all());
        api->clearLog();
        // Deleting the status file makes each case's status file come from its own start alone.
        QFile::remove(shared.filePath("net.kxtest.app/" + QString::number(::geteuid()) + "/status.data"));
        platform.cancels.clear();
        platform.exits.clear();
        // Each case gets a fresh provider, so step counts and connect info never carry over. The
        // routes, log, status file and platform records are reset by hand just above.
        auto provider = makeProvider();
        kxtest::runTask(provider->startTunnel({}));
        EXPECT_EQ(sentPaths(), c.paths);
        EXPECT_EQ(statusReply(*provider), c.status);
        EXPECT_EQ(statusFile(), c.statusFile);
        EXPECT_EQ(platform.cancels.size(), c.cancels);
        EXPECT_EQ(platform.exits, c.exits);
        EXPECT_FALSE(platform.reasserting()) << "the start ends with reasserting off";
        // Only the refused terminate carries a code and message. The step keeps them joined
        // without a separator, as E1 plus busy.
        if (QLatin1String(c.name) == QLatin1String("terminate refused")) {
            EXPECT_EQ(provider->step.failurMessage(), QStringLiteral("E1busy"));
        }
    }
}

TEST_F(PacketTunnelProviderTest, StartRequestsCarryTheDeviceAndWaitThreeSecondsAfterTheVersion)
{
    api->setRoutes(Answers().all());
    auto provider = makeProvider();
    const auto before = clock.now();
    kxtest::runTask(provider->startTunnel({}));
    // The virtual clock auto-advances, so the three-second pause after the version check costs no
    // real time yet still moves now() forward by at least 3 s.
    EXPECT_GE(clock.now() - before, 3s);
    const auto sent = api->requests();
    ASSERT_EQ(sent.size(), 5);
    // The second request is restart/status. Its query carries the sub-ID and, as deviceId, the MAC
    // address written to the fake sysfs.
    EXPECT_EQ(sent[1].queryItems,
        (QList<std::pair<QString, QString>> { { "subId", "S1" }, { "deviceId", "02:00:00:00:00:01" } }));
    // The fourth request is the terminate POST, and its body also holds the device ID.
    EXPECT_TRUE(sent[3].body.contains("02:00:00:00:00:01"));
    EXPECT_TRUE(provider->connectInfo);
    // Reasserting goes on once at the start and off once at the end, with no toggling in between.
    EXPECT_EQ(platform.reassertingHistory, (std::vector<bool> { true, false }));
}

TEST_F(PacketTunnelProviderTest, StartThatMayNotGoAheadIsCancelledWithoutACall)
{
    struct Case {
        const char *name;
        std::function<void(PacketTunnelProvider &)> prepare;
    };
    const Case cases[] = {
        { "stop in the status file", [](PacketTunnelProvider &p) { p.keychain.setStatus("stop"); } },
        { "no provider configuration", [this](PacketTunnelProvider &) { platform.configuration.reset(); } },
        { "no server address", [this](PacketTunnelProvider &) { platform.server.reset(); } },
        { "unknown platform",
            [this](PacketTunnelProvider &) { platform.configuration->insert("os", QStringLiteral("MAC")); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        api->setRoutes(Answers().all());
        api->clearLog();
        platform.cancels.clear();
        auto provider = makeProvider();
        // Each prepare undoes one precondition of the start: it writes a stop status, removes the
        // configuration, removes the server address, or sets an os value of upper-case MAC.
        c.prepare(*provider);
        kxtest::runTask(provider->startTunnel({}));
        EXPECT_TRUE(api->requests().isEmpty());
        ASSERT_EQ(platform.cancels.size(), 1u);
        EXPECT_FALSE(platform.cancels[0]) << "cancelled without an error";
        EXPECT_EQ(statusReply(*provider), "<no data>");
        // SetUp restores the configuration and server value a prepare may have reset or changed.
        // The keychain belongs to the provider and is made fresh by the next makeProvider anyway.
        SetUp();
    }
}

TEST_F(PacketTunnelProviderTest, FailedVersionCheckFailsTheStart)
{
    Answers answers;
    answers.version = Route::on("GET", answers.version.path).reply(500);
    api->setRoutes(answers.all());
    auto provider = makeProvider();
    // A failed version check ends the task with an exception rather than a cancel, and the status
    // file is left at idle.
    EXPECT_ANY_THROW(kxtest::runTask(provider->startTunnel({})));
    EXPECT_EQ(statusFile(), "idle");
}

TEST_F(PacketTunnelProviderTest, RefusedProfileIsTriedFiveTimesThenResetAfterFiveSeconds)
{
    Answers answers;
    // Appending an up directive makes the provider refuse the profile it receives, which sends the
    // loop into the reset step.
    answers.connect = Route::on("POST", answers.connect.path).reply(200, connectInfo(kProfile + "up /bin/sh\n"));
    api->setRoutes(answers.all());
    // With auto-advance off, time moves only through advance(). The test can then stop at each
    // sleep and check what happened before that sleep ends.
    clock.setAutoAdvance(false);
    auto provider = makeProvider();
    auto start = provider->startTunnel({});
    // Waits until the loop sleeps in the pause that follows the version check. The task is held in
    // start for the whole test.
    ASSERT_TRUE(kxtest::spinUntil([&] { return clock.sleepers() == 1; }));
    clock.advance(3s); // the pause after the version check
    // After the pause, the five start requests go out and the profile is refused. The loop then
    // parks in the reset step's sleep with no reset counted yet.
    ASSERT_TRUE(kxtest::spinUntil(
        [&] { return provider->step.getCurrent() == OpenVPNConnectState::reset && clock.sleepers() == 1; }));
    EXPECT_EQ(provider->step.countReset(), 0);
    EXPECT_EQ(api->requests().size(), 5);
    // An advance of 4.9 s falls short of the five-second reset wait, so nothing new is sent. The
    // next 100 ms completes the wait.
    clock.advance(4900ms);
    EXPECT_EQ(api->requests().size(), 5) << "no new cycle before 5 s";
    clock.advance(100ms);
    ASSERT_TRUE(kxtest::spinUntil([&] { return provider->step.countReset() == 1 && clock.sleepers() == 1; }));
    QStringList paths;
    for (const auto &request : api->requests())
        paths << request.path;
    // A reset cycle repeats only terminate and connect, so the log grows from 5 to 7 entries.
    EXPECT_EQ(paths.mid(5), (QStringList { "/api/v2/app/terminate", "/api/v2/app/connect" }))
        << "a reset never repeats restart or service";
    // The status reply reports the reset step with a count of 1, and the tunnel has not been
    // cancelled.
    EXPECT_EQ(statusReply(*provider), R"({"connecting":{"step":"reset","count":1}})");
    EXPECT_TRUE(platform.cancels.empty());
}

// Destroys the provider while its start task is parked. It then checks that the task finishes,
// that no sleeper is left and that the platform gets no further calls.
TEST_F(PacketTunnelProviderTest, ProviderDestroyedWhileItsLoopWaitsIsNeverTouchedAgain)
{
    // Run under the sanitizers, a loop that touches the provider after this point is a use after free.
    struct Case {
        const char *name;
        std::function<void(Answers &)> answers;
        std::function<bool(PacketTunnelProvider &)> parked;
    };
    const Case cases[] = {
        { "at the five-second pause of a reset",
            [](Answers &a) {
                a.connect = Route::on("POST", a.connect.path).reply(200, connectInfo(kProfile + "up /bin/sh\n"));
            },
            [this](PacketTunnelProvider &p) {
                return p.step.getCurrent() == OpenVPNConnectState::reset && clock.sleepers() == 1;
            } },
        { "at a web-API call",
            [](Answers &a) {
                // This case parks the loop while the detail request is in flight. The 700 ms
                // real-time spin below lets the late answer arrive after the provider is gone.
                a.detail = Route::on("GET", a.detail.path).reply(200, service("static", false), {}, 400);
            },
            [this](PacketTunnelProvider &p) {
                return p.step.getCurrent() == OpenVPNConnectState::service && sentPaths().size() == 3;
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        c.answers(answers);
        api->setRoutes(answers.all());
        api->clearLog();
        platform.cancels.clear();
        platform.exits.clear();
        platform.reassertingHistory.clear();
        auto provider = makeProvider();
        auto start = provider->startTunnel({});
        ASSERT_TRUE(kxtest::spinUntil([&] { return c.parked(*provider); }));
        // The start must still be pending here, or the destruction below would test nothing.
        ASSERT_FALSE(start.isReady());

        // start still holds the task while the provider goes away, so the task outlives its
        // provider.
        provider.reset();
        // Let a late answer arrive and every timer of the loop come due.
        clock.advance(10s);
        kxtest::spinUntil([] { return false; }, 700ms);
        EXPECT_TRUE(start.isReady()) << "the start ends with its provider";
        // No timer of the loop may stay registered once the start has finished.
        EXPECT_EQ(clock.sleepers(), 0);
        EXPECT_TRUE(platform.exits.empty()) << "a provider going away never ends the process";
        EXPECT_TRUE(platform.cancels.empty());
        // Only the reasserting-on from the start itself is recorded, showing that the loop made no
        // platform call after the destruction.
        EXPECT_EQ(platform.reassertingHistory, std::vector<bool> { true }) << "nothing after the destruction";
    }
}

// Every message gets a completion with no data, including the malformed and wrong-case ones. Only
// the exact JSON string "kill" ends the process, with status 0.
TEST_F(PacketTunnelProviderTest, MessagesAreAnsweredAndKillEndsTheProcess)
{
    auto provider = makeProvider();
    struct Case {
        QByteArray message;
        QByteArray reply;
        std::vector<int> exits;
    };
    const Case cases[] = {
        { "\"status\"", "<no data>", {} },
        { "\"connectInfo\"", "<no data>", {} },
        { "\"pause\"", "<no data>", {} },
        { "\"resume\"", "<no data>", {} },
        { "status", "<no data>", {} },
        { "\"Status\"", "<no data>", {} },
        { "{\"status\":{}}", "<no data>", {} },
        { "\"kill\"", "<no data>", { 0 } },
    };
    for (const auto &c : cases) {
        platform.exits.clear();
        std::optional<QByteArray> reply = QByteArray("<no call>");
        provider->handleAppMessage(c.message, [&](std::optional<QByteArray> data) { reply = data; });
        EXPECT_EQ(reply.value_or("<no data>"), c.reply) << c.message.toStdString();
        EXPECT_EQ(platform.exits, c.exits) << c.message.toStdString();
    }
}

TEST_F(PacketTunnelProviderTest, AdapterEventsAndErrorsUpdateTheState)
{
    auto provider = makeProvider();
    provider->handleEvent(int(OpenVPNAdapterEvent::reconnecting), std::nullopt);
    provider->handleEvent(int(OpenVPNAdapterEvent::reconnecting), std::nullopt);
    // Two reconnecting events give a count of 2 in the status reply. After connected,
    // reconnectCount is 0 but the reply still says 3, so the status keeps its own copy of the
    // count.
    EXPECT_EQ(statusReply(*provider), R"({"reassarting":{"count":2}})");
    provider->handleEvent(int(OpenVPNAdapterEvent::reconnecting), std::nullopt);
    EXPECT_EQ(statusReply(*provider), R"({"reassarting":{"count":3}})");
    EXPECT_TRUE(platform.reasserting());
    provider->handleEvent(int(OpenVPNAdapterEvent::connected), std::nullopt);
    EXPECT_EQ(provider->reconnectCount, 0);
    EXPECT_FALSE(platform.reasserting());
    EXPECT_EQ(statusReply(*provider), R"({"reassarting":{"count":3}})") << "connected leaves the status as it was";

    // The third argument marks the error fatal. Only the fatal error is written to the status and
    // passed to the platform as the cancel error, with its message.
    provider->handleError(OpenVPNAdapterError(OpenVPNAdapterError::Code::engineError, "soft", false));
    EXPECT_TRUE(platform.cancels.empty()) << "a non-fatal error changes nothing";
    provider->handleError(OpenVPNAdapterError(OpenVPNAdapterError::Code::engineError, "AUTH_FAILED", true));
    EXPECT_EQ(statusReply(*provider), R"({"error":{"error":{"moduleError":{"message":"AUTH_FAILED"}}}})");
    ASSERT_EQ(platform.cancels.size(), 1u);
    ASSERT_TRUE(platform.cancels[0]);
    EXPECT_EQ(platform.cancels[0]->message, QStringLiteral("AUTH_FAILED"));

    bool stopped = false;
    // The stop exits the process with status 0 and clears the tunnel settings. Its completion is
    // held back until the adapter reports disconnected.
    provider->stopTunnel(1, [&] { stopped = true; });
    EXPECT_EQ(platform.exits, std::vector<int> { 0 });
    EXPECT_FALSE(stopped) << "the stop completes at the disconnected event, not before the process ends";
    ASSERT_FALSE(platform.applied.empty());
    EXPECT_FALSE(platform.applied.back()) << "settings are cleared at the stop";
    provider->handleEvent(int(OpenVPNAdapterEvent::disconnected), std::nullopt);
    EXPECT_TRUE(stopped);
}

// configureTunnel rewrites the settings before handing them on. The included routes become just
// the default route, whatever was pushed, and DNS gets a single empty string as its only match
// domain.
TEST_F(PacketTunnelProviderTest, SettingsKeepOnlyTheDefaultRouteAndAnswerEveryDomain)
{
    auto provider = makeProvider();
    NetworkSettings settings;
    settings.interfaceName = "kxtun0";
    settings.ipv4Settings = IPv4Settings { .addresses = { "10.8.0.2" },
        .subnetMasks = { "255.255.255.0" },
        .includedRoutes = { IPv4Route { "192.0.2.0", "255.255.255.0", std::nullopt } },
        .excludedRoutes = {} };
    settings.dnsSettings = DNSSettings { .servers = { "10.8.0.1" }, .searchDomains = {}, .matchDomains = std::nullopt };
    std::optional<QString> outcome = QStringLiteral("<no call>");
    provider->configureTunnel(settings, [&](std::optional<QString> error) { outcome = error; });
    // The recording platform completes with nullopt and the provider forwards it, so outcome
    // becomes empty.
    EXPECT_FALSE(outcome);
    ASSERT_TRUE(platform.applied.back());
    EXPECT_EQ(platform.applied.back()->ipv4Settings->includedRoutes, QList<IPv4Route> { IPv4Route::defaultRoute() });
    EXPECT_EQ(platform.applied.back()->dnsSettings->matchDomains, QStringList { QString() });

    settings.dnsSettings.reset();
    // When the settings have no DNS, none is added, and an empty completion must be accepted.
    provider->configureTunnel(settings, {});
    EXPECT_FALSE(platform.applied.back()->dnsSettings);
    // Settings of nullopt pass straight through, which records a clearing of the tunnel settings.
    provider->configureTunnel(std::nullopt, {});
    EXPECT_FALSE(platform.applied.back());
}

TEST_F(PacketTunnelProviderTest, PacketsAreAlwaysLabelledIPv4)
{
    auto provider = makeProvider();
    platform.packetsToRead = { "a", "b" };
    QList<int> families;
    provider->readPackets([&](QList<QByteArray>, QList<int> protocols) { families = protocols; });
    // The recording platform labels both packets 30, and the provider hands 2 to its caller for
    // each one.
    EXPECT_EQ(families, (QList<int> { 2, 2 }));
    platform.packetsToRead.clear();
    provider->readPackets([&](QList<QByteArray> packets, QList<int> protocols) {
        families = protocols;
        EXPECT_TRUE(packets.isEmpty());
    });
    EXPECT_TRUE(families.isEmpty());
    // Writing also replaces the caller's label 30 with 2, and writePackets reports true.
    EXPECT_TRUE(provider->writePackets({ "six" }, { 30 }));
    EXPECT_EQ(platform.writtenProtocols, QList<int> { 2 });
}

} // namespace
