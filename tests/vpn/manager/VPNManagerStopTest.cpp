// The VPN manager's stops against a stand-in tunnel host that keeps tunnel profiles by identifier and the
// personal VPN's state, and refuses the requests the test names. A stop the host did not take is the caller's to
// hear, and until the host takes one the VPN stays the one in use: nothing may say disconnected while the host
// has the tunnel. A profile the host no longer has is stopped already.
//
// The manager reaches the host through the process's shared client, which reads KELDRIX_TUNNELD_SOCKET once:
// one stand-in serves the whole program.
#include "platform/async/Clock.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/Protocol.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInHost.h"
#include "vpn/manager/VPNManager.h"
#include "vpn/types/VPNStopError.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

// The host's side: tunnel profiles by identifier, each up or down, and the personal VPN "S1". A stop the host
// takes brings its tunnel down, a start brings it up. As the host does, a load, start, stop or removal that
// names a profile it does not keep is answered "no such profile", and a save under such an identifier writes
// that profile again.
struct HostState {
    std::map<QString, QJsonObject> tunnels; // the saved profile, with its connection
    VPNStatus personal = VPNStatus::disconnected;
    int saves = 0;

    /// The profile "p1" of the service "S1", and the personal VPN.
    static HostState standing(VPNStatus tunnel, VPNStatus personal)
    {
        HostState state;
        state.tunnels[QStringLiteral("p1")] = QJsonObject { { key::identifier, QStringLiteral("p1") },
            { QStringLiteral("localizedDescription"), QStringLiteral("S1") } };
        state.setTunnel(QStringLiteral("p1"), tunnel);
        state.personal = personal;
        return state;
    }

    VPNStatus tunnel(const QString &identifier = QStringLiteral("p1")) const
    {
        const auto it = tunnels.find(identifier);
        return it == tunnels.end() ? VPNStatus::invalid
                                   : VPNStatus(it->second.value(key::connection)[key::status].toInt());
    }
    void setTunnel(const QString &identifier, VPNStatus status)
    {
        tunnels[identifier].insert(key::connection, QJsonObject { { key::status, int(status) } });
    }

    std::optional<QJsonObject> answer(const QString &request, const QJsonObject &body)
    {
        if (request == request::loadAll) {
            QJsonArray profiles;
            for (const auto &[identifier, profile] : tunnels)
                profiles.append(profile);
            return QJsonObject { { key::profiles, profiles } };
        }
        if (request == request::save) {
            QJsonObject profile = body.value(key::profile).toObject();
            if (profile.value(key::identifier).toString().isEmpty())
                profile.insert(key::identifier, QStringLiteral("n%1").arg(++saves));
            const QString identifier = profile.value(key::identifier).toString();
            profile.insert(key::connection, tunnels[identifier].value(key::connection));
            tunnels[identifier] = profile;
            if (tunnel(identifier) == VPNStatus::invalid)
                setTunnel(identifier, VPNStatus::disconnected);
            return QJsonObject { { key::profile, tunnels[identifier] } };
        }
        const QString identifier = body.value(key::identifier).toString();
        const bool namesATunnel = request == request::load || request == request::start || request == request::stop
            || request == request::remove;
        if (namesATunnel && !tunnels.count(identifier))
            return gone();
        if (request == request::load)
            return QJsonObject { { key::profile, tunnels[identifier] } };
        if (request == request::start || request == request::stop)
            setTunnel(identifier, request == request::start ? VPNStatus::connected : VPNStatus::disconnected);
        if (request == request::remove)
            tunnels.erase(identifier);
        if (request == personal::request::stop)
            personal = VPNStatus::disconnected;
        if (request == personal::request::load) {
            // Saved with on-demand on: a stop switches it off first when the settings say so.
            personal::PersonalProfile profile;
            profile.localizedDescription = QStringLiteral("S1");
            profile.enabled = true;
            profile.onDemandEnabled = true;
            profile.protocolConfiguration = personal::IKEv2ProtocolRecord();
            profile.protocolConfiguration->serverAddress = QStringLiteral("10.201.0.1");
            QJsonObject connection { { key::status, int(personal) } };
            return QJsonObject { { personal::key::profile, profile.toJson() },
                { personal::key::connection, connection } };
        }
        return QJsonObject {};
    }

    /// The host's answer to a request that names a profile it does not keep.
    static QJsonObject gone()
    {
        return QJsonObject { { kError,
            PlatformError(VPNError::domain, VPNError::configurationInvalid, QStringLiteral("no such profile"))
                .toJson() } };
    }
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
        .isAutoConnect = true,
        .secAutoConnect = 0,
        .isDebugMode = false,
    });
}

class VPNManagerStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_host = new kxtest::StandInHost;
        s_state = new HostState;
        qputenv(kSocketPathVariable.toLatin1().constData(), s_host->path().toUtf8());
        s_host->answerWith([](const QString &request, const QJsonObject &body) -> std::optional<QJsonObject> {
            if (request == request::subscribe)
                return QJsonObject {};
            return s_state->answer(request, body);
        });
    }

    static void TearDownTestSuite()
    {
        delete s_host;
        delete s_state;
    }

    void SetUp() override { ASSERT_EQ(HostClient::shared().socketPath(), s_host->path()); }

    /// A manager as after start-up, with the VPN of the given kind in use (none for nothing).
    static void startUp(VPNManager &manager, std::optional<VPNType> inUse, bool ikev2AutoConnect = false)
    {
        manager.configure(
            { .ikev2AutoConnect = ikev2AutoConnect, .openVPNConfig = standingConfig(), .isDebugMode = false });
        if (inUse) {
            ASSERT_TRUE(spinUntil(
                [&] { return manager.ikev2VPN() && manager.current() && manager.current()->type == *inUse; }));
            return;
        }
        ASSERT_TRUE(spinUntil([&] { return manager.openVPN() != nullptr; }));
        // Replies come in order: this one's means the start-up reads before it are answered.
        kxtest::runTask(HostClient::shared().call(request::loadAll), kLimit);
    }

    /// What a connect attempt of the tunnel asks of the manager: the stop of what was there, the profile of
    /// the handed-out details, the start.
    static QCoro::Task<void> attempt(VPNManager &manager, CancelToken token = {})
    {
        ConnectModel details;
        details.publicIP = QStringLiteral("198.51.100.7");
        details.serverIP = QStringLiteral("10.201.0.1");
        details.accessID = QStringLiteral("u1");
        co_await manager.disconnect();
        co_await manager.load(true, details, QStringLiteral("S1"), QByteArray(32, 'n'), token);
        co_await manager.connect(true, token);
    }

    /// An attempt cancelled on its way ends with its own stop and removal of what it set up.
    static QCoro::Task<void> cancelledAttempt(VPNManager &manager, CancelToken token)
    {
        try {
            co_await attempt(manager, token);
        } catch (const CancellationError &) { }
        co_await manager.stopAndRemove(true);
    }

    /// The host error a call raised, also when it came as a failed disconnect; nothing when it succeeded.
    static std::optional<PlatformError> raisedBy(QCoro::Task<void> task)
    {
        try {
            kxtest::runTask(std::move(task), kLimit);
        } catch (const VPNStopError &e) {
            try {
                std::rethrow_exception(e.cause());
            } catch (const PlatformError &cause) {
                return cause;
            }
        } catch (const PlatformError &e) {
            return e;
        }
        return std::nullopt;
    }

    /// The tunnels the host has up.
    static int tunnelsUp()
    {
        int up = 0;
        for (const auto &[identifier, profile] : s_state->tunnels)
            up += s_state->tunnel(identifier) == VPNStatus::connected;
        return up;
    }

    static inline kxtest::StandInHost *s_host = nullptr;
    static inline HostState *s_state = nullptr;
    VirtualClock clock { true };
    ScopedClock scopedClock { clock };
};

TEST_F(VPNManagerStopTest, AStopTheHostRefusesIsRaisedAndKeepsTheVPNInUse)
{
    enum class Op { disconnect, twoDisconnects, stopAndRemove };
    struct Case {
        const char *name;
        VPNStatus tunnel;
        VPNStatus personal;
        QString refused;
        Op op;
        VPNType inUse;
        bool switchRefused = false; // the on-demand switch before the stop is refused as well
    };
    const Case cases[] = {
        { "the tunnel's stop, in a disconnect", VPNStatus::connected, VPNStatus::disconnected, request::stop,
            Op::disconnect, VPNType::openVPN },
        { "the personal VPN's stop, in a disconnect", VPNStatus::disconnected, VPNStatus::connected,
            personal::request::stop, Op::disconnect, VPNType::ikev2 },
        { "a second disconnect waiting for the first", VPNStatus::connected, VPNStatus::disconnected, request::stop,
            Op::twoDisconnects, VPNType::openVPN },
        { "the tunnel's stop, in a stop and remove", VPNStatus::connected, VPNStatus::disconnected, request::stop,
            Op::stopAndRemove, VPNType::openVPN },
        { "the tunnel's stop and its on-demand switch, in a disconnect", VPNStatus::connected, VPNStatus::disconnected,
            request::stop, Op::disconnect, VPNType::openVPN, true },
    };
    const PlatformError switchRefusal(
        HostError::domain, HostError::webAPINotAllowed, QStringLiteral("the profile's web API is not allowed"));
    const PlatformError refusal(
        HostError::domain, HostError::limitExceeded, QStringLiteral("this connection has 16 requests waiting"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *s_state = HostState::standing(c.tunnel, c.personal);
        VPNManager manager;
        manager.configure({ .ikev2AutoConnect = false, .openVPNConfig = standingConfig(), .isDebugMode = false });
        ASSERT_TRUE(
            spinUntil([&] { return manager.ikev2VPN() && manager.current() && manager.current()->type == c.inUse; }));
        const CurrentVPN inUse = *manager.current();

        s_host->refuse(c.refused, refusal.toJson());
        if (c.switchRefused)
            s_host->refuse(request::save, switchRefusal.toJson());
        // What each call raised: the host's error, and whether it came as a failed disconnect.
        struct Raised {
            std::optional<PlatformError> hostError;
            bool asStopError = false;
        };
        std::vector<Raised> raised;
        auto run = [&](QCoro::Task<void> task) -> QCoro::Task<void> {
            Raised outcome;
            try {
                co_await std::move(task);
            } catch (const VPNStopError &e) {
                outcome.asStopError = true;
                try {
                    std::rethrow_exception(e.cause());
                } catch (const PlatformError &cause) {
                    outcome.hostError = cause;
                } catch (...) { }
            } catch (const PlatformError &e) {
                outcome.hostError = e;
            }
            raised.push_back(outcome);
        };
        if (c.op == Op::stopAndRemove) {
            runTask(run(manager.stopAndRemove(true)), kLimit);
        } else {
            auto first = run(manager.disconnect());
            ASSERT_TRUE(manager.isDisconnecting());
            if (c.op == Op::twoDisconnects)
                runTask(run(manager.disconnect()), kLimit);
            runTask(std::move(first), kLimit);
        }

        ASSERT_EQ(raised.size(), c.op == Op::twoDisconnects ? 2u : 1u);
        for (const Raised &outcome : raised) {
            ASSERT_TRUE(outcome.hostError) << "the refused stop was passed over";
            // The stop's error, not the switch's: the switch's says nothing of the tunnel.
            EXPECT_TRUE(outcome.hostError->is(HostError::domain, HostError::limitExceeded))
                << outcome.hostError->what();
            EXPECT_EQ(outcome.asStopError, c.op != Op::stopAndRemove);
        }
        ASSERT_TRUE(manager.current()) << "the VPN in use was given up while the host still has it";
        EXPECT_EQ(manager.current()->type, inUse.type);
        EXPECT_EQ(manager.current()->subID, inUse.subID);
        EXPECT_FALSE(manager.isDisconnecting());
        EXPECT_NE(c.inUse == VPNType::openVPN ? s_state->tunnel() : s_state->personal, VPNStatus::disconnected);

        // Once the host takes the stop, the same disconnect ends with the VPN down and none in use.
        s_host->refuse(c.refused, {});
        s_host->refuse(request::save, {});
        EXPECT_NO_THROW(runTask(manager.disconnect(), kLimit));
        EXPECT_FALSE(manager.current());
        EXPECT_NE(s_state->tunnel(), VPNStatus::connected);
        EXPECT_EQ(s_state->personal, VPNStatus::disconnected);
    }
}

// The host refuses the on-demand switch that comes before a stop (its web-API policy no longer allows the
// profile, its disk is full): the stop is asked all the same, and the tunnel does not stay up.
TEST_F(VPNManagerStopTest, AFailedOnDemandSwitchStillAsksTheStop)
{
    struct Case {
        const char *name;
        VPNStatus tunnel;
        VPNStatus personal;
        QString switchRequest;
        QString stopRequest;
        QString removeRequest;
        VPNType inUse;
    };
    const Case cases[] = {
        { "the tunnel", VPNStatus::connected, VPNStatus::disconnected, request::save, request::stop, request::remove,
            VPNType::openVPN },
        { "the personal VPN", VPNStatus::disconnected, VPNStatus::connected, personal::request::save,
            personal::request::stop, personal::request::remove, VPNType::ikev2 },
    };
    const PlatformError refusal(
        HostError::domain, HostError::webAPINotAllowed, QStringLiteral("the profile's web API is not allowed"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *s_state = HostState::standing(c.tunnel, c.personal);
        VPNManager manager;
        startUp(manager, c.inUse, true);
        s_host->refuse(c.switchRequest, refusal.toJson());
        const qsizetype readBefore = s_host->requests().size();

        const auto raised = raisedBy(manager.disconnect());
        const QStringList read = s_host->requestNames().mid(readBefore);
        const qsizetype switchAt = read.indexOf(c.switchRequest);
        ASSERT_GE(switchAt, 0) << read.join(' ').toStdString();
        const qsizetype stopAt = read.indexOf(c.stopRequest, switchAt);
        EXPECT_GT(stopAt, switchAt) << read.join(' ').toStdString();
        // The removal takes on-demand with the profile: it follows in the same pass.
        EXPECT_GT(read.indexOf(c.removeRequest, stopAt), stopAt) << read.join(' ').toStdString();
        EXPECT_NE(c.inUse == VPNType::openVPN ? s_state->tunnel() : s_state->personal, VPNStatus::connected);
        // The stop was taken: the switch's failure is the one heard.
        ASSERT_TRUE(raised);
        EXPECT_TRUE(raised->is(HostError::domain, HostError::webAPINotAllowed)) << raised->what();

        // A host that keeps refusing the switch (its policy, a full disk) does not stand in the way of the
        // next disconnect: nothing is left to switch off.
        EXPECT_FALSE(raisedBy(manager.disconnect()));
        EXPECT_FALSE(manager.current());
        s_host->refuse(c.switchRequest, {});
    }
}

// "No such profile" to a load, stop or removal of the tunnel's profile: another client removed it, or a stop
// of this application's own got there first. Either way it is stopped and removed, and the next connect goes
// through. Code 1 from a save or from the personal VPN keeps its meaning.
TEST_F(VPNManagerStopTest, AProfileTheHostNoLongerHasIsStopped)
{
    struct Case {
        const char *name;
        QString answeredGone; // the request the host answers "no such profile"; empty: the profile is removed
        VPNType inUse;
        bool stopped;
    };
    const Case cases[] = {
        { "removed by another client", QString(), VPNType::openVPN, true },
        { "tunnel.load", request::load, VPNType::openVPN, true },
        { "tunnel.stop", request::stop, VPNType::openVPN, true },
        { "tunnel.remove", request::remove, VPNType::openVPN, true },
        { "tunnel.save", request::save, VPNType::openVPN, false },
        { "personal.stop", personal::request::stop, VPNType::ikev2, false },
    };
    const QJsonObject noSuchProfile = HostState::gone().value(kError).toObject();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool tunnel = c.inUse == VPNType::openVPN;
        *s_state = HostState::standing(tunnel ? VPNStatus::connected : VPNStatus::disconnected,
            tunnel ? VPNStatus::disconnected : VPNStatus::connected);
        VPNManager manager;
        startUp(manager, c.inUse);
        if (c.answeredGone.isEmpty())
            s_state->tunnels.clear();
        else
            s_host->refuse(c.answeredGone, noSuchProfile);

        const auto raised = raisedBy(manager.disconnect());
        if (c.stopped) {
            EXPECT_FALSE(raised) << raised->what();
            EXPECT_FALSE(manager.current()) << "the VPN in use outlived its profile";
            // Nothing of it is kept: the next disconnect has nothing to stop either.
            EXPECT_FALSE(raisedBy(manager.disconnect()));
        } else {
            ASSERT_TRUE(raised);
            EXPECT_TRUE(raised->is(VPNError::domain, VPNError::configurationInvalid)) << raised->what();
            EXPECT_TRUE(manager.current());
        }
        s_host->refuse(c.answeredGone, {});

        // The next connect of the service goes through.
        const auto connectRaised = raisedBy(attempt(manager));
        EXPECT_FALSE(connectRaised) << connectRaised->what();
        EXPECT_EQ(tunnelsUp(), 1);
        EXPECT_FALSE(raisedBy(manager.disconnect()));
        EXPECT_EQ(tunnelsUp(), 0);
    }
}

// "취소" during a connect, and a new connect at once: the cancelled attempt's own stop and removal race the new
// attempt's first stop, and whichever comes second finds the profile gone.
TEST_F(VPNManagerStopTest, ACancelFollowedAtOnceByAConnectGoesThrough)
{
    for (const QString &cancelAt : { request::save, request::start }) {
        SCOPED_TRACE(cancelAt.toStdString());
        *s_state = HostState::standing(VPNStatus::disconnected, VPNStatus::disconnected);
        s_state->tunnels.clear();
        VPNManager manager;
        startUp(manager, std::nullopt);
        const CancelToken token = CancelToken::make();
        s_host->holdAt(cancelAt);
        auto cancelled = cancelledAttempt(manager, token);
        ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));
        token.cancel();
        s_host->release();

        const auto raised = raisedBy(attempt(manager));
        EXPECT_FALSE(raised) << raised->what();
        const auto cancelRaised = raisedBy(std::move(cancelled));
        EXPECT_FALSE(cancelRaised) << cancelRaised->what();
        EXPECT_FALSE(raisedBy(manager.disconnect()));
        EXPECT_EQ(tunnelsUp(), 0);
    }
}

// "취소" while the host takes every request and answers none for 12 s (stopped with SIGSTOP): its wait for the
// on-demand switch runs out, and still the stop is written after the start the host has queued, so that no
// tunnel stays once it answers again.
TEST_F(VPNManagerStopTest, ACancelWhileTheHostDoesNotAnswerLeavesNoTunnel)
{
    *s_state = HostState::standing(VPNStatus::disconnected, VPNStatus::disconnected);
    s_state->tunnels.clear();
    VPNManager manager;
    startUp(manager, std::nullopt);
    VirtualClock deadlines;
    HostClient::shared().setDeadlineClock(&deadlines);
    const qsizetype readBefore = s_host->requests().size();
    const CancelToken token = CancelToken::make();
    s_host->holdAt(request::start);
    auto cancelled = cancelledAttempt(manager, token);
    ASSERT_TRUE(spinUntil([&] { return s_host->isHolding(); }));
    token.cancel();
    for (int second = 0; second < 12; ++second) {
        spinUntil([] { return false; }, std::chrono::milliseconds(30));
        deadlines.advance(std::chrono::seconds(1));
    }
    spinUntil([] { return false; }, std::chrono::milliseconds(30));
    s_host->release();
    const auto raised = raisedBy(std::move(cancelled));
    HostClient::shared().setDeadlineClock(nullptr);

    const auto &requests = s_host->requests();
    QString started;
    bool stoppedAfter = false;
    for (qsizetype i = readBefore; i < requests.size(); ++i) {
        const QString identifier = requests[i].body.value(key::identifier).toString();
        if (requests[i].name == request::start)
            started = identifier;
        stoppedAfter
            = stoppedAfter || (!started.isEmpty() && requests[i].name == request::stop && identifier == started);
    }
    ASSERT_FALSE(started.isEmpty());
    EXPECT_TRUE(stoppedAfter) << s_host->requestNames().mid(readBefore).join(' ').toStdString();
    EXPECT_EQ(tunnelsUp(), 0) << "the cancelled attempt's tunnel stayed up";
    if (raised)
        EXPECT_TRUE(raised->is(HostError::domain, HostError::notAnswering)) << raised->what();
    EXPECT_FALSE(raisedBy(manager.disconnect()));
}

} // namespace
