// The real keldrix-tunneld with scripted providers: profiles, status,
// messages, on-demand restarts, and what other users and broken peers get.

#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/Protocol.h"
#include "platform/hostlink/ProviderStart.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

// Bundle identifier of the default scripted provider; startHost registers it unless a test passes
// another.
const QString kProvider = QStringLiteral("net.kxtest.app.systemextension");

// Each test gets its own HostFixture, which runs keldrix-tunneld with scripted providers and
// records what each provider was asked to do.
class TunnelHostTest : public ::testing::Test {
protected:
    // The spin uses a predicate that never holds, so it just processes events for 20 ms. A host
    // that is dying from the test's last step has time to show it before running() is checked, and
    // such a test fails here even if all its own expectations passed.
    void TearDown() override
    {
        // Whatever a test did, the host must still be up at its end.
        kxtest::spinUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_TRUE(host.running()) << "keldrix-tunneld ended during the test";
    }

    // Registers one provider with its scripted arguments, then starts the host. Returns start's
    // result so callers can ASSERT on it.
    bool startHost(const QStringList &providerArguments = {}, const QString &bundle = kProvider)
    {
        host.addProvider(bundle, providerArguments);
        return host.start();
    }

    // Polls the manager's connection status, the copy the client keeps from the host's events,
    // until it equals the wanted value. It returns false if spinUntil's default wait runs out
    // first.
    static bool waitStatus(TunnelProviderManager &manager, VPNStatus status)
    {
        return spinUntil([&] { return manager.connection().status() == status; });
    }

    // Owns the host process, its client connection and its profile and provider directories for
    // one test.
    kxtest::HostFixture host;
};

// Saves a profile that sets every typed field, reads it back through a fresh loadAll, then reads
// it again after the host restarts.
TEST_F(TunnelHostTest, SavedProfileReadsBackWithEveryTypedSetting)
{
    ASSERT_TRUE(startHost());
    auto manager = std::make_shared<TunnelProviderManager>(&host.client());
    auto &profile = manager->profile();
    profile.localizedDescription = QStringLiteral("S1");
    profile.enabled = true;
    profile.onDemandEnabled = true;
    profile.onDemandRules = { OnDemandRule { OnDemandRule::Action::connect, OnDemandRule::any } };
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = kProvider;
    protocol.serverAddress = QStringLiteral("198.51.100.7");
    protocol.username = QStringLiteral("u1");
    protocol.includeAllNetworks = true;
    protocol.excludeLocalNetworks = true;
    protocol.disconnectOnSleep = false;
    // The configuration mixes values that plain JSON cannot tell apart: non-text bytes, empty
    // bytes, a 64-bit integer, a bool, a double and a mixed list. Each one must keep its QVariant
    // type on the way back.
    protocol.providerConfiguration = QVariantMap {
        { QStringLiteral("subID"), QStringLiteral("S1") },
        { QStringLiteral("secAutoConnect"), QVariant::fromValue<qint64>(0) },
        { QStringLiteral("isDebugMode"), false },
        { QStringLiteral("cryptionKey"), QByteArray("\x00\x01\xff", 3) },
        { QStringLiteral("empty"), QByteArray() },
        { QStringLiteral("ratio"), 1.5 },
        { QStringLiteral("list"), QVariantList { QStringLiteral("a"), QVariant::fromValue<qint64>(2) } },
    };
    profile.protocolConfiguration = protocol;
    // Saving is what gives the profile its identifier, so the identifier is only checked after
    // this.
    runTask(manager->saveToPreferences());
    ASSERT_FALSE(manager->identifier().isEmpty());
    // A newly saved profile is disconnected until something starts it.
    EXPECT_EQ(manager->connection().status(), VPNStatus::disconnected);

    const auto loaded = runTask(TunnelProviderManager::loadAllFromPreferences(&host.client()));
    ASSERT_EQ(loaded.size(), 1);
    // Profile equality compares every field, including the whole provider configuration.
    EXPECT_EQ(loaded[0]->profile(), manager->profile());
    const auto &config = loaded[0]->profile().protocolConfiguration->providerConfiguration;
    // The exact type ids are checked too, because equality alone could hide one type turned into
    // another, such as bytes into a string or qint64 into int.
    EXPECT_EQ(config.value(QStringLiteral("cryptionKey")).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(config.value(QStringLiteral("empty")).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(config.value(QStringLiteral("secAutoConnect")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(config.value(QStringLiteral("isDebugMode")).typeId(), QMetaType::Bool);

    // Only root may read the file, and it survives a restart of the host.
    const QString file = host.profileDirectory() + QLatin1Char('/') + manager->identifier() + QStringLiteral(".json");
    struct stat info { };
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &info), 0);
    // The 07777 mask keeps the setuid, setgid and sticky bits, so only exactly 0600 passes and no
    // extra bit is allowed.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(host.profileDirectory().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // Stopping and starting the host drops whatever it held in memory, so the reread below can
    // only come from the file on disk.
    host.stop();
    ASSERT_TRUE(host.start());
    const auto reread = runTask(TunnelProviderManager::loadAllFromPreferences(&host.client()));
    ASSERT_EQ(reread.size(), 1);
    EXPECT_EQ(reread[0]->profile(), manager->profile());
}

// A full start/stop cycle: the status notifications, the connected date, what the provider was
// given, and the stop reason.
TEST_F(TunnelHostTest, StartConnectsWithDateAndStopDisconnects)
{
    ASSERT_TRUE(startHost());
    auto manager = host.saveProfile(kProvider);
    // The status changes arrive as the in-process VPN status notification.
    QList<VPNStatus> seen;
    // The observer is registered with this object as its context, and both live only for this
    // test's scope.
    QObject context;
    NotificationCenter::shared().observe(kVPNStatusDidChangeNotification, &context, [&](const Notification &note) {
        EXPECT_EQ(note.object.toString(), manager->identifier());
        seen.append(VPNStatus(note.userInfo.value(key::status).toInt()));
        // A connected date must appear in exactly the notifications that report connected, and in
        // no other.
        EXPECT_EQ(note.userInfo.contains(key::connectedDate), seen.last() == VPNStatus::connected);
    });
    // One second before now, which leaves slack for the greater-or-equal check on the connected
    // date below.
    const auto before = QDateTime::currentDateTimeUtc().addSecs(-1);
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
    ASSERT_TRUE(manager->connection().connectedDate().has_value());
    EXPECT_GE(*manager->connection().connectedDate(), before);

    // host.calls returns the recorded requests of one kind that the scripted provider received.
    // Exactly one start means the start was not repeated.
    const auto starts = host.calls(kProvider, QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 1);
    const auto start = ProviderStart::fromJson(starts[0].value(QStringLiteral("start")).toObject());
    EXPECT_EQ(start.profile.identifier, manager->identifier());
    // The provider receives the profile as saveProfile stored it, server address included.
    EXPECT_EQ(start.profile.protocolConfiguration->serverAddress, QStringLiteral("192.0.2.1"));
    // The owner the provider is told about is the real uid of this test process.
    EXPECT_EQ(start.ownerUid, ::getuid());

    runTask(manager->connection().stopVPNTunnel());
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
    EXPECT_FALSE(manager->connection().connectedDate().has_value());
    // The exact order of all four transitions, with nothing repeated or skipped.
    EXPECT_EQ((QList<VPNStatus> {
                  VPNStatus::connecting, VPNStatus::connected, VPNStatus::disconnecting, VPNStatus::disconnected }),
        seen);
    const auto stops = host.calls(kProvider, QStringLiteral("stop"));
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0].value(QStringLiteral("reason")).toInt(), int(StopReason::userInitiated));

    // After removal the host lists no profiles at all.
    runTask(manager->removeFromPreferences());
    EXPECT_TRUE(runTask(TunnelProviderManager::loadAllFromPreferences(&host.client())).isEmpty());
}

// Connected needs both a completed start and applied settings, in either order. Without settings
// the status stays connecting, and a failed start goes back to disconnected.
TEST_F(TunnelHostTest, ConnectedNeedsCompletedStartAndAppliedSettings)
{
    struct Case {
        const char *name;
        QStringList arguments;
        VPNStatus settlesAt;
    };
    const Case cases[] = {
        { "settings after start", {}, VPNStatus::connected },
        { "settings before start completes", { QStringLiteral("--settings-first") }, VPNStatus::connected },
        { "no settings", { QStringLiteral("--no-settings") }, VPNStatus::connecting },
        { "start fails", { QStringLiteral("--start-fails") }, VPNStatus::disconnected },
    };
    // Each case gets its own bundle, net.kxtest.case0 to case3, and all of them are registered
    // before the single start of the host.
    int index = 0;
    for (const auto &c : cases)
        host.addProvider(QStringLiteral("net.kxtest.case%1").arg(index++), c.arguments);
    ASSERT_TRUE(host.start());
    // Reset so the second loop builds the same bundle names in the same order as the first.
    index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bundle = QStringLiteral("net.kxtest.case%1").arg(index++);
        auto manager = host.saveProfile(bundle);
        runTask(manager->connection().startVPNTunnel());
        // Wait until the provider has actually received its start, so the status below is judged
        // after the start happened.
        ASSERT_TRUE(spinUntil([&] { return !host.calls(bundle, QStringLiteral("start")).isEmpty(); }));
        // Connecting is reached at once, so waitStatus would pass before a wrong move to connected
        // or disconnected could happen. The 300 ms wait gives such a move time to show.
        if (c.settlesAt == VPNStatus::connecting) // give a wrong transition time to show
            spinUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_TRUE(waitStatus(*manager, c.settlesAt));
        // Reloading asks the host itself, so the status and date are checked against its state as
        // well as against the events.
        runTask(manager->loadFromPreferences());
        EXPECT_EQ(manager->connection().status(), c.settlesAt);
        EXPECT_EQ(manager->connection().connectedDate().has_value(), c.settlesAt == VPNStatus::connected);
        // Stop must reach disconnected from every case's state, including connecting and one
        // already disconnected.
        runTask(manager->connection().stopVPNTunnel());
        EXPECT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
    }
}

// Provider messages: refused before start, echoed while connected, and ending without data when
// unanswered.
TEST_F(TunnelHostTest, MessagesRoundTripAndAPendingOneEndsWithoutDataWhenTheProviderExits)
{
    ASSERT_TRUE(startHost());
    auto manager = host.saveProfile(kProvider);
    // Not running yet: the message cannot be sent.
    try {
        runTask(manager->connection().sendProviderMessage("status"));
        FAIL() << "message to a stopped tunnel was taken";
    } catch (const PlatformError &error) {
        EXPECT_TRUE(error.is(VPNError::domain, VPNError::connectionFailed)) << error.what();
    }
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));

    // A reply of nullopt means the message completed without any data.
    struct Case {
        QByteArray message;
        std::optional<QByteArray> reply;
    };
    const Case cases[] = {
        { "status", QByteArray("echo:status") },
        { QByteArray("{\"x\":\"\xea\xb0\x80\"}"), QByteArray("echo:{\"x\":\"\xea\xb0\x80\"}") },
        { "none", std::nullopt }, { "exit", std::nullopt }, // the provider ends with the message unanswered
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(runTask(manager->connection().sendProviderMessage(c.message)), c.reply);
    }
    // After the provider exits on its own, the profile ends disconnected.
    EXPECT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
}

// Reasserting is reported and then cleared, and a provider that cancels itself is reported as
// providerFailed.
TEST_F(TunnelHostTest, ReassertingAndProviderCancelAreReported)
{
    ASSERT_TRUE(startHost());
    auto manager = host.saveProfile(kProvider);
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
    // The connected date must survive reasserting; the status changes but the connection's start
    // time does not.
    const auto date = manager->connection().connectedDate();
    runTask(manager->connection().sendProviderMessage("reassert:1"));
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::reasserting));
    EXPECT_EQ(manager->connection().connectedDate(), date);
    runTask(manager->connection().sendProviderMessage("reassert:0"));
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
    // The provider cancels itself, so the one stop that is recorded carries providerFailed and not
    // userInitiated.
    runTask(manager->connection().sendProviderMessage("cancel"));
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
    const auto stops = host.calls(kProvider, QStringLiteral("stop"));
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0].value(QStringLiteral("reason")).toInt(), int(StopReason::providerFailed));
}

// Checks that only an on-demand profile whose provider ended on its own is launched again, after a
// 300 ms back-off.
TEST_F(TunnelHostTest, OnDemandProfileIsStartedAgainAfterItsProviderEndsOnItsOwn)
{
    struct Case {
        const char *name;
        bool onDemand;
        bool stopByApp;
        // Total launches expected once the back-off has long passed.
        int launches; // after well over one back-off
    };
    const Case cases[] = {
        { "on-demand, provider ends", true, false, 2 },
        { "no on-demand, provider ends", false, false, 1 },
        { "on-demand, app stops", true, true, 1 },
    };
    // A separate bundle per case, so that launches are counted per case.
    int index = 0;
    for (const auto &c : cases) {
        // The case stopped by the app gets no --exit-after-ms, so its provider stays up until the
        // app stops it.
        const QString bundle = QStringLiteral("net.kxtest.demand%1").arg(index++);
        // Every run ends by itself 100 ms after connecting, unless the app stops it first.
        host.addProvider(bundle,
            c.stopByApp ? QStringList {} : QStringList { QStringLiteral("--exit-after-ms"), QStringLiteral("100") });
    }
    ASSERT_TRUE(host.start());
    index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bundle = QStringLiteral("net.kxtest.demand%1").arg(index++);
        // The second argument sets on-demand for the saved profile.
        auto manager = host.saveProfile(bundle, c.onDemand);
        runTask(manager->connection().startVPNTunnel());
        ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
        if (c.stopByApp)
            runTask(manager->connection().stopVPNTunnel());
        ASSERT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
        // The back-off is 300 ms here: nothing may start before it.
        spinUntil([] { return false; }, std::chrono::milliseconds(150));
        EXPECT_EQ(host.calls(bundle, QStringLiteral("launch")).size(), 1);
        // When a restart is expected, wait for it. Otherwise wait 700 ms, so 850 ms in all has
        // passed, well beyond the back-off, which gives any wrong restart time to appear.
        if (c.launches > 1)
            EXPECT_TRUE(spinUntil([&] { return host.calls(bundle, QStringLiteral("launch")).size() >= c.launches; }));
        else
            spinUntil([] { return false; }, std::chrono::milliseconds(700));
        // An exact count, so extra restarts also fail.
        EXPECT_EQ(host.calls(bundle, QStringLiteral("launch")).size(), c.launches);
        // Removing the profile keeps an on-demand profile from being started again while the next
        // case runs.
        runTask(manager->removeFromPreferences());
    }
}

// ---------------------------------------------------------------------------
// Network changes a provider leaves behind

QByteArray readFile(const QString &path)
{
    // Returns empty bytes when the file cannot be opened, so a missing file compares as empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first, so shorter content leaves no tail of the earlier content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Checks that the host undoes the network change a killed provider left behind, and that it does
// so again from its on-disk record after the host itself was killed.
TEST_F(TunnelHostTest, WhatAKilledProviderLeftIsUndoneAlsoWhenTheHostDiedWithIt)
{
    // A file under the fixture's root that stands in for resolv.conf, so the real system file is
    // never touched.
    const QString resolvConf = host.root() + QStringLiteral("/resolv.conf");
    const QByteArray original = "nameserver 192.0.2.53\n";
    // With --rewrite, the scripted provider changes the given file once it connects.
    host.addProvider(kProvider, { QStringLiteral("--rewrite"), resolvConf });
    ASSERT_TRUE(host.start());
    struct Case {
        const char *name;
        bool hostDiesToo;
    };
    const Case cases[] = {
        { "provider killed", false },
        { "host killed with its provider, then started again", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same known content.
        writeFile(resolvConf, original);
        auto manager = host.saveProfile(kProvider);
        runTask(manager->connection().startVPNTunnel());
        ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
        ASSERT_NE(readFile(resolvConf), original);
        // Recorded before it was made, and on disk.
        EXPECT_TRUE(readFile(host.networkRecordPath()).contains(resolvConf.toUtf8()));
        const auto launches = host.calls(kProvider, QStringLiteral("launch"));
        ASSERT_FALSE(launches.isEmpty());
        // The provider's pid comes from its latest recorded launch.
        const auto provider = pid_t(launches.last().value(QStringLiteral("pid")).toInteger());

        // SIGSTOP freezes the host first, so it cannot notice the provider's death and undo
        // anything before SIGKILL ends it.
        if (c.hostDiesToo) {
            // Stopped first, so that the host cannot undo anything before it dies.
            ::kill(pid_t(host.hostPid()), SIGSTOP);
            ::kill(provider, SIGKILL);
            ::kill(pid_t(host.hostPid()), SIGKILL);
            ASSERT_TRUE(host.waitForExit());
            // The file is still changed, which shows the undo below comes from the restarted host
            // and not from the old one.
            EXPECT_NE(readFile(resolvConf), original) << "nothing undid it yet";
            ASSERT_TRUE(host.start());
            EXPECT_EQ(readFile(resolvConf), original) << "undone at the host's start";
            // The manager is replaced by one loaded from the restarted host.
            const auto all = runTask(TunnelProviderManager::loadAllFromPreferences(&host.client()));
            ASSERT_FALSE(all.isEmpty());
            manager = all.first();
        } else {
            ::kill(provider, SIGKILL);
            // With the host alive, it undoes the change once it sees the provider exit.
            ASSERT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
            EXPECT_EQ(readFile(resolvConf), original);
        }
        // In both cases the undone change is dropped from the record.
        EXPECT_FALSE(readFile(host.networkRecordPath()).contains(resolvConf.toUtf8())) << "the record is empty again";
        runTask(manager->removeFromPreferences());
    }
}

// Checks that a change the host refuses is reported to the provider, kept out of the record, and
// does not stop the tunnel from connecting.
TEST_F(TunnelHostTest, ANetworkChangeTheHostRefusesIsNotRecorded)
{
    // With --bad-change, the scripted provider asks for one network change that the host must
    // refuse.
    ASSERT_TRUE(startHost({ QStringLiteral("--bad-change") }));
    auto manager = host.saveProfile(kProvider);
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
    const auto refused = host.calls(kProvider, QStringLiteral("refused"));
    ASSERT_EQ(refused.size(), 1);
    // The refusal comes back to the provider as a badRequest in the host's error domain.
    const auto error = PlatformError::fromJson(refused[0].value(QStringLiteral("error")).toObject());
    EXPECT_TRUE(error.is(HostError::domain, HostError::badRequest)) << error.what();
    // The refused change never reaches the record file.
    EXPECT_FALSE(readFile(host.networkRecordPath()).contains("10.9.0.0"));
    runTask(manager->connection().stopVPNTunnel());
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
}

// ---------------------------------------------------------------------------
// Other users and broken peers

QJsonObject probeRequest(const QString &name, const QJsonObject &body)
{
    // Builds a request and its body as host.probe sends them.
    return QJsonObject { { kRequest, name }, { kBody, body } };
}

// A user other than the profile's owner gets notPermitted for every request on that profile, sees
// no profiles, and changes nothing.
TEST_F(TunnelHostTest, AnotherUserIsRefusedAndChangesNothing)
{
    // Running the probe as another user needs root and the fixture's test users.
    if (!kxtest::HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to run the probe as another user";
    const uid_t member = kxtest::HostFixture::member(0);
    ASSERT_TRUE(startHost());
    // Connected and on-demand, so a refused stop or remove would show in the checks at the end.
    auto manager = host.saveProfile(kProvider, true);
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
    const QString id = manager->identifier();
    auto changed = manager->profile();
    changed.localizedDescription = QStringLiteral("taken");

    // Every request kind that names the owner's profile, including a save of a changed description
    // and a message with data.
    const QList<QJsonObject> requests {
        probeRequest(request::load, { { key::identifier, id } }),
        probeRequest(request::status, { { key::identifier, id } }),
        probeRequest(request::save, { { key::profile, changed.toJson() } }),
        probeRequest(request::stop, { { key::identifier, id } }),
        probeRequest(request::start, { { key::identifier, id } }),
        probeRequest(request::message, { { key::identifier, id }, { key::data, QStringLiteral("c3RhdHVz") } }),
        probeRequest(request::remove, { { key::identifier, id } }),
    };
    // A member may use the host, but not root's profile.
    const auto replies = host.probe(requests, member, kxtest::HostFixture::groupId());
    // One reply for each request, in the same order.
    ASSERT_EQ(replies.size(), requests.size());
    for (qsizetype i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(requests[i].value(kRequest).toString().toStdString());
        const auto error = PlatformError::fromJson(replies[i].value(kError).toObject());
        // Every request, including load and status, is refused with notPermitted.
        EXPECT_TRUE(error.is(HostError::domain, HostError::notPermitted)) << error.what();
    }
    // The other user sees no profile at all.
    const auto listing = host.probe({ probeRequest(request::loadAll, {}) }, member, kxtest::HostFixture::groupId());
    ASSERT_EQ(listing.size(), 1);
    EXPECT_TRUE(listing[0].value(kResult).toObject().value(key::profiles).toArray().isEmpty());

    // The description is still the one saveProfile stored, the tunnel is still connected, and the
    // provider got no stop and no message.
    runTask(manager->loadFromPreferences());
    EXPECT_EQ(manager->profile().localizedDescription, QStringLiteral("S1"));
    EXPECT_EQ(manager->connection().status(), VPNStatus::connected);
    EXPECT_TRUE(host.calls(kProvider, QStringLiteral("stop")).isEmpty());
    EXPECT_TRUE(host.calls(kProvider, QStringLiteral("message")).isEmpty());
}

/// A raw connection to the host; -1 when it cannot connect.
int connectRaw(const QString &socket)
{
    // A plain socket with no client library in between, so that raw bytes can be sent.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The zeroed address keeps the last byte of sun_path as the terminator. A longer path is cut
    // short and the connect fails.
    std::strncpy(address.sun_path, socket.toLocal8Bit().constData(), sizeof(address.sun_path) - 1);
    // On failure the socket is closed before returning -1.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Sends raw bytes on a fresh connection; true when the host closed it.
bool hostClosesAfter(const QString &socket, const QByteArray &bytes)
{
    // A failed connect counts as not closed, so the caller's EXPECT_TRUE fails.
    const int fd = connectRaw(socket);
    if (fd < 0)
        return false;
    // A short or failed write also counts as not closed.
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size())) {
        ::close(fd);
        return false;
    }
    // With a 5 s receive timeout, a host that keeps the connection open makes read return -1 after
    // the wait, and this returns false.
    timeval timeout { 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char buffer[256];
    // Only end of file, 0 bytes, counts as the host closing. Any reply data counts as not closed.
    const auto got = ::read(fd, buffer, sizeof(buffer));
    ::close(fd);
    return got == 0;
}

// A 4-byte big-endian length. For example, 258 gives the bytes 00 00 01 02.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(length >> 24);
    bytes[1] = char(length >> 16);
    bytes[2] = char(length >> 8);
    bytes[3] = char(length);
    return bytes;
}

// Prefixes a body with its own length, giving a frame whose length is correct but whose content
// may be bad.
QByteArray framed(const QByteArray &body)
{
    return header(quint32(body.size())) + body;
}

// Checks that each kind of bad frame makes the host close only that connection while it keeps
// serving other clients.
TEST_F(TunnelHostTest, BrokenFramesCloseOnlyTheirConnection)
{
    ASSERT_TRUE(startHost());
    auto manager = host.saveProfile(kProvider);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The oversized length is sent as a header alone; the host must close on the length without
    // waiting for the body.
    const Case cases[] = {
        { "oversized length", header(kMaxFrameSize + 1) },
        { "zero length", header(0) },
        { "not JSON", framed("hello") },
        { "JSON array", framed("[]") },
        { "neither request nor event", framed("{\"a\":1}") },
        { "request without name", framed("{\"id\":1,\"request\":7}") },
        { "reply to nothing", framed("{\"id\":1,\"result\":{}}") },
        { "event from the application", framed("{\"event\":\"wake\",\"body\":{}}") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection per case, so that one case's close cannot hide the next case's
        // result.
        EXPECT_TRUE(hostClosesAfter(host.socketPath(), c.bytes));
        // The host still answers everybody else.
        runTask(manager->loadFromPreferences());
        EXPECT_EQ(manager->connection().status(), VPNStatus::disconnected);
    }
}

// Checks that requests already written before the client hung up are carried out in order, and
// that a request cut short by the hang-up is not.
TEST_F(TunnelHostTest, RequestsWrittenJustBeforeAHangUpAreCarriedOut)
{
    ASSERT_TRUE(startHost());
    struct Case {
        const char *name;
        // 100 status requests are more than the host reads in one turn, so the stop and remove
        // arrive in a later turn, after the peer has already closed.
        int before; ///< status requests ahead of the stop, more than one turn's worth
        // left(0) drops the whole start frame, so only the third case sends part of one.
        qsizetype cutShort; ///< bytes of one more request sent after the removal
    };
    const Case cases[] = {
        { "stop and remove in one write", 0, 0 },
        { "behind other requests", 100, 0 },
        { "then a request cut short", 0, 12 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = host.saveProfile(kProvider);
        runTask(manager->connection().startVPNTunnel());
        ASSERT_TRUE(waitStatus(*manager, VPNStatus::connected));
        const auto stopsBefore = host.calls(kProvider, QStringLiteral("stop")).size();
        const auto startsBefore = host.calls(kProvider, QStringLiteral("start")).size();
        // Each built frame takes the next id.
        qint64 id = 1;
        const auto frame = [&](const QString &name) {
            return FrameCodec::encode(QJsonObject { { kId, id++ }, { kRequest, name },
                { kBody, QJsonObject { { key::identifier, manager->identifier() } } } });
        };
        QByteArray bytes;
        for (int i = 0; i < c.before; ++i)
            bytes += frame(request::status);
        // Stop, remove and part of a start all go in a single write.
        bytes += frame(request::stop) + frame(request::remove) + frame(request::start).left(c.cutShort);
        const int fd = connectRaw(host.socketPath());
        ASSERT_GE(fd, 0);
        // The socket is closed right after writing, so the host reads these requests from a
        // connection that has already hung up.
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);

        // The path where the profile's file was saved.
        const QString file
            = host.profileDirectory() + QLatin1Char('/') + manager->identifier() + QStringLiteral(".json");
        // The file goes on the writer's thread, the listing once the removal is answered.
        EXPECT_TRUE(spinUntil([&] {
            return runTask(TunnelProviderManager::loadAllFromPreferences(&host.client())).isEmpty();
        })) << "the profile stayed";
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_TRUE(waitStatus(*manager, VPNStatus::disconnected));
        // Exactly one more stop was carried out, so the stop was neither lost nor repeated.
        EXPECT_EQ(host.calls(kProvider, QStringLiteral("stop")).size(), stopsBefore + 1);
        // The partial start must not run, or it would start the profile again.
        EXPECT_EQ(host.calls(kProvider, QStringLiteral("start")).size(), startsBefore) << "started again";
    }
}

// Checks that only a registered entry that only its owner can change is ever launched, whatever
// bundle name a profile gives.
TEST_F(TunnelHostTest, ProviderComesOnlyFromTheRegistry)
{
    ASSERT_TRUE(startHost());
    // An entry another user could have written is not run.
    host.addProvider(QStringLiteral("net.kxtest.writable"));
    QFile::setPermissions(host.providerDirectory() + QStringLiteral("/net.kxtest.writable"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::WriteOther
            | QFileDevice::ExeOther);
    // A root-owned entry leading into a folder anybody may write in: the file could be swapped.
    host.addProvider(QStringLiteral("net.kxtest.openfolder"));
    const QString open = host.root() + QStringLiteral("/open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    const QString entry = host.providerDirectory() + QStringLiteral("/net.kxtest.openfolder");
    QFile::rename(entry, open + QStringLiteral("/provider"));
    QFile::link(open + QStringLiteral("/provider"), entry);
    // Registered under a name the pattern must not let through.
    host.addProvider(QStringLiteral("net.kxtest.newline\n"));
    struct Case {
        const char *name;
        QString bundle;
    };
    const Case cases[] = {
        { "not registered", QStringLiteral("net.kxtest.unknown") },
        { "path instead of identifier", QStringLiteral("../../../bin/sh") },
        { "absolute path", QStringLiteral("/bin/sh") },
        { "writable by others", QStringLiteral("net.kxtest.writable") },
        { "in a folder others may write", QStringLiteral("net.kxtest.openfolder") },
        { "trailing newline", QStringLiteral("net.kxtest.newline\n") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = host.saveProfile(c.bundle);
        try {
            runTask(manager->connection().startVPNTunnel());
            ADD_FAILURE() << "started";
        } catch (const PlatformError &error) {
            // Each case is refused as an invalid configuration and stays disconnected.
            EXPECT_TRUE(error.is(VPNError::domain, VPNError::configurationInvalid)) << error.what();
        }
        EXPECT_EQ(manager->connection().status(), VPNStatus::disconnected);
    }
    // The three entries that exist but are refused were never launched, not even briefly.
    EXPECT_TRUE(host.calls(QStringLiteral("net.kxtest.writable")).isEmpty());
    EXPECT_TRUE(host.calls(QStringLiteral("net.kxtest.openfolder")).isEmpty());
    EXPECT_TRUE(host.calls(QStringLiteral("net.kxtest.newline\n")).isEmpty());
}

// Checks that each kind of bad request fails with its own error domain and code.
TEST_F(TunnelHostTest, RequestErrorsCarryDomainAndCode)
{
    ASSERT_TRUE(startHost());
    auto disabled = host.saveProfile(kProvider);
    // Saved again with enabled false, for the disabled-start case.
    disabled->profile().enabled = false;
    runTask(disabled->saveToPreferences());
    struct Case {
        const char *name;
        QString request;
        QJsonObject body;
        QString domain;
        int code;
    };
    // The unknown request name and the path-like identifier are refused in the host's domain. A
    // missing profile, a profile with no protocol, and a disabled one are reported in the VPN
    // domain.
    const Case cases[] = {
        { "unknown request", QStringLiteral("tunnel.format"), {}, HostError::domain, HostError::unknownRequest },
        { "no identifier", request::load, {}, HostError::domain, HostError::badRequest },
        { "no such profile", request::load,
            { { key::identifier, QStringLiteral("00000000-0000-0000-0000-000000000000") } }, VPNError::domain,
            VPNError::configurationInvalid },
        { "profile without protocol", request::save, { { key::profile, QJsonObject {} } }, VPNError::domain,
            VPNError::configurationInvalid },
        { "identifier that is no UUID", request::save,
            { { key::profile,
                QJsonObject { { QStringLiteral("identifier"), QStringLiteral("../x") },
                    { QStringLiteral("protocolConfiguration"), QJsonObject {} } } } },
            HostError::domain, HostError::badRequest },
        { "disabled profile", request::start, { { key::identifier, disabled->identifier() } }, VPNError::domain,
            VPNError::configurationDisabled },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Calls the client directly, so bodies the manager would never build reach the host.
            runTask(host.client().call(c.request, c.body));
            ADD_FAILURE() << "accepted";
        } catch (const PlatformError &error) {
            EXPECT_TRUE(error.is(c.domain, c.code)) << error.what();
        }
    }
}

// Checks that a save that cannot be written fails with configurationReadWriteFailed and leaves the
// saved profile unchanged.
TEST_F(TunnelHostTest, ProfileThatCannotBeWrittenFailsWithReadWriteCode)
{
    ASSERT_TRUE(startHost());
    auto manager = host.saveProfile(kProvider);
    // Something in the way of the temporary file makes the write fail, even for root.
    const QString blocker
        = host.profileDirectory() + QLatin1Char('/') + manager->identifier() + QStringLiteral(".json.tmp");
    // mkpath also creates the child, which makes the directory non-empty.
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/x")));
    manager->profile().localizedDescription = QStringLiteral("S2");
    try {
        runTask(manager->saveToPreferences());
        ADD_FAILURE() << "saved";
    } catch (const PlatformError &error) {
        EXPECT_TRUE(error.is(VPNError::domain, VPNError::configurationReadWriteFailed)) << error.what();
    }
    // The failed save left the stored profile as it was, still with its old description.
    runTask(manager->loadFromPreferences());
    EXPECT_EQ(manager->profile().localizedDescription, QStringLiteral("S1"));
}

} // namespace

// Checks that providerStatus tells a registered entry from one that can run, with a reason
// whenever it cannot, and that asking launches nothing.
TEST_F(TunnelHostTest, ProviderStatusTellsRegisteredAndRunnableApart)
{
    ASSERT_TRUE(startHost());
    const QString dir = host.providerDirectory() + QLatin1Char('/');
    host.addProvider(QStringLiteral("net.kxtest.writable"));
    QFile::setPermissions(dir + QStringLiteral("net.kxtest.writable"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::WriteOther
            | QFileDevice::ExeOther);
    host.addProvider(QStringLiteral("net.kxtest.noexec"));
    // Owner read and write only, with no execute bit at all.
    QFile::setPermissions(dir + QStringLiteral("net.kxtest.noexec"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A link to an entry that does not exist.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("net.kxtest.gone"), dir + QStringLiteral("net.kxtest.dangling")));
    // An entry that belongs to another user (only root can make one).
    const passwd *nobody = ::getpwnam("nobody");
    // Only root can hand a file to another user, and only if the nobody account exists.
    const bool canChown = ::geteuid() == 0 && nobody;
    if (canChown) {
        host.addProvider(QStringLiteral("net.kxtest.foreign"));
        ASSERT_EQ(::chown(QFile::encodeName(dir + QStringLiteral("net.kxtest.foreign")).constData(), nobody->pw_uid,
                      nobody->pw_gid),
            0);
    }

    struct Case {
        const char *name;
        QString bundle;
        bool registered;
        bool runnable;
        bool needsRoot;
    };
    const Case cases[] = {
        { .name = "registered and runnable",
            .bundle = kProvider,
            .registered = true,
            .runnable = true,
            .needsRoot = false },
        { .name = "missing entry",
            .bundle = QStringLiteral("net.kxtest.unknown"),
            .registered = false,
            .runnable = false,
            .needsRoot = false },
        { .name = "path instead of identifier",
            .bundle = QStringLiteral("../providers/") + kProvider,
            .registered = false,
            .runnable = false,
            .needsRoot = false },
        { .name = "writable by others",
            .bundle = QStringLiteral("net.kxtest.writable"),
            .registered = true,
            .runnable = false,
            .needsRoot = false },
        { .name = "not executable",
            .bundle = QStringLiteral("net.kxtest.noexec"),
            .registered = true,
            .runnable = false,
            .needsRoot = false },
        { .name = "link to nothing",
            .bundle = QStringLiteral("net.kxtest.dangling"),
            .registered = true,
            .runnable = false,
            .needsRoot = false },
        { .name = "owned by another user",
            .bundle = QStringLiteral("net.kxtest.foreign"),
            .registered = true,
            .runnable = false,
            .needsRoot = true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without root, the foreign entry was never made, so its case is skipped.
        if (c.needsRoot && !canChown)
            continue;
        const ProviderStatus status = runTask(host.client().providerStatus(c.bundle));
        EXPECT_EQ(status.registered, c.registered);
        EXPECT_EQ(status.runnable, c.runnable);
        // The reason is empty exactly when the entry can run.
        EXPECT_EQ(status.reason.isEmpty(), c.runnable) << status.reason.toStdString();
    }
    // Asking starts nothing.
    EXPECT_TRUE(host.calls(kProvider).isEmpty());

    try {
        // A request without a bundle identifier is a badRequest and is never treated as an unknown
        // bundle.
        runTask(host.client().call(request::providerStatus, {}));
        ADD_FAILURE() << "accepted without a bundle identifier";
    } catch (const PlatformError &error) {
        EXPECT_TRUE(error.is(HostError::domain, HostError::badRequest)) << error.what();
    }
}
