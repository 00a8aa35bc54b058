// The tunnel service's bounded waits on a virtual clock. The host here is the
// real host socket with a small tunnel module whose tunnel answers stop
// requests as each case scripts, including never going down, which a real
// provider under the real host cannot show.

#include "platform/async/Clock.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/TunnelHost.h"
#include "tests/support/RunTask.h"
#include "tunnel/service/OpenVPNService.h"
#include "tunnel/settings/OpenVPNError.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::hostlink;
using namespace kx::tunneld;
using kxtest::runTask;

namespace {

/// Tunnels whose status after the n-th stop request comes from a script.
class ScriptedTunnels : public HostModule {
public:
    // One scripted tunnel: the profile and status that load requests report, the script that
    // replaces the status on each stop, and a record of what the service sent, which the test
    // checks afterwards.
    struct Tunnel {
        TunnelProfile profile;
        VPNStatus status;
        /// Status after the 1st, 2nd, ... stop; the last entry holds from then on.
        QList<VPNStatus> afterStops;
        // Counts the stop requests so far and picks the afterStops entry, so it goes up only after
        // the pick.
        int stops = 0;
        // The onDemandEnabled value of each save, in the order the saves arrive.
        QList<bool> savedOnDemand;
        // The Clock::shared() reading at each stop, taken from the test's virtual clock, so the
        // times compare exactly.
        QList<Duration> stopTimes;
    };
    QList<Tunnel> tunnels;

    // load has no branch of its own in handle; it falls through to the final describe.
    QStringList requestNames() const override
    {
        return { request::loadAll, request::load, request::save, request::stop };
    }

    // Profile JSON with the current status added as its connection state, the shape that loadAll,
    // load and save return.
    QJsonObject describe(const Tunnel &tunnel) const
    {
        auto object = tunnel.profile.toJson();
        object.insert(key::connection, ConnectionState { tunnel.status, {} }.toJson());
        return object;
    }

    // Returns a reference into tunnels, so stop and save change the stored record; an unknown
    // identifier throws a configurationInvalid PlatformError rather than creating one.
    Tunnel &find(const QString &identifier)
    {
        for (auto &tunnel : tunnels)
            if (tunnel.profile.identifier == identifier)
                return tunnel;
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid, QStringLiteral("no such profile"));
    }

    QCoro::Task<QJsonObject> handle(QString name, QJsonObject body, Caller) override
    {
        if (name == request::loadAll) {
            QJsonArray list;
            for (const auto &tunnel : tunnels)
                list.append(describe(tunnel));
            co_return QJsonObject { { key::profiles, list } };
        }
        if (name == request::save) {
            const auto profile = TunnelProfile::fromJson(body.value(key::profile).toObject());
            auto &tunnel = find(profile.identifier);
            tunnel.profile = profile;
            tunnel.savedOnDemand.append(profile.onDemandEnabled);
            co_return QJsonObject { { key::profile, describe(tunnel) } };
        }
        // Both stop and load need an existing identifier, so an unknown one throws here before
        // either branch runs.
        auto &tunnel = find(body.value(key::identifier).toString());
        if (name == request::stop) {
            tunnel.stopTimes.append(Clock::shared().now());
            if (!tunnel.afterStops.isEmpty())
                tunnel.status = tunnel.afterStops[std::min<qsizetype>(tunnel.stops, tunnel.afterStops.size() - 1)];
            ++tunnel.stops;
            co_return QJsonObject {};
        }
        co_return QJsonObject { { key::profile, describe(tunnel) } };
    }
};

// Builds an enabled profile with on-demand on and one rule, so a save that turns on-demand off
// shows up as false in savedOnDemand.
ScriptedTunnels::Tunnel tunnel(const QString &identifier, VPNStatus status, QList<VPNStatus> afterStops = {})
{
    ScriptedTunnels::Tunnel tunnel;
    tunnel.profile.identifier = identifier;
    tunnel.profile.localizedDescription = QStringLiteral("S1");
    tunnel.profile.enabled = true;
    tunnel.profile.onDemandEnabled = true;
    tunnel.profile.onDemandRules = { OnDemandRule {} };
    tunnel.profile.protocolConfiguration = TunnelProviderProtocol {};
    tunnel.status = status;
    tunnel.afterStops = std::move(afterStops);
    return tunnel;
}

class OpenVPNServiceWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.addModule(module);
        host.listen(dir.path() + QStringLiteral("/host.sock"));
        client = std::make_unique<HostClient>(dir.path() + QStringLiteral("/host.sock"));
    }

    // Runs initilize to completion before handing the service to a test, so every case starts from
    // an initialized service.
    std::unique_ptr<OpenVPNService> makeService()
    {
        auto service = std::make_unique<OpenVPNService>(std::nullopt, client.get());
        runTask(service->initilize(std::nullopt));
        return service;
    }

    // Members are destroyed in reverse order, so the clock and its scoped installation outlive the
    // host, module and client that read it.
    VirtualClock clock { true };
    ScopedClock scopedClock { clock };
    QTemporaryDir dir;
    TunnelHost host;
    // Shared with the host, which calls into it, while the test reads the recorded stops after
    // each service call.
    std::shared_ptr<ScriptedTunnels> module = std::make_shared<ScriptedTunnels>();
    std::unique_ptr<HostClient> client;
};

TEST_F(OpenVPNServiceWaitTest, WaitDisconnectedChecksFiveTimesHalfASecondApart)
{
    // attempts is both the expected number of stop requests and the number of half-second waits;
    // zero means the first check already found the tunnel down.
    struct Case {
        const char *name;
        VPNStatus initial;
        QList<VPNStatus> afterStops;
        int attempts;
        bool timesOut;
    };
    const Case cases[] = {
        { "already disconnected", VPNStatus::disconnected, {}, 0, false },
        { "already invalid", VPNStatus::invalid, {}, 0, false },
        { "never goes down", VPNStatus::connected, { VPNStatus::connected }, 5, true },
        { "reasserting forever", VPNStatus::reasserting, { VPNStatus::reasserting }, 5, true },
        { "disconnecting after the third stop", VPNStatus::connected,
            { VPNStatus::connected, VPNStatus::connected, VPNStatus::disconnecting }, 3, false },
        { "down at the fifth check", VPNStatus::connecting,
            { VPNStatus::connecting, VPNStatus::connecting, VPNStatus::connecting, VPNStatus::connecting,
                VPNStatus::disconnected },
            5, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a fresh list for each case resets stops, savedOnDemand and stopTimes to empty.
        module->tunnels = { tunnel(QStringLiteral("t1"), c.initial, c.afterStops) };
        auto service = makeService();
        const Duration started = clock.now();
        bool timedOut = false;
        // Only a timeout is accepted here: any other OpenVPNError fails the check below, and any
        // other exception escapes and fails the test.
        try {
            runTask(service->waitDisconnected());
        } catch (const OpenVPNError &error) {
            timedOut = error.kind() == OpenVPNError::Kind::timeout;
            EXPECT_TRUE(timedOut) << error.what();
        }
        EXPECT_EQ(timedOut, c.timesOut);
        const auto &result = module->tunnels[0];
        EXPECT_EQ(result.stops, c.attempts);
        // There is one save with on-demand off for each stop; zero attempts means no save at all.
        EXPECT_EQ(result.savedOnDemand, QList<bool>(c.attempts, false));
        // For example, five attempts end 2.5 s of virtual time after the start.
        EXPECT_EQ(clock.now() - started, c.attempts * std::chrono::milliseconds(500));
        // The n-th stop arrives n half-seconds in, so a half-second wait comes before each stop.
        for (int i = 0; i < int(result.stopTimes.size()); ++i)
            EXPECT_EQ(result.stopTimes[i] - started, (i + 1) * std::chrono::milliseconds(500));
    }
}

// t2 is already disconnected and gets no stop, yet it is still saved and still takes its second,
// so the elapsed time is one second per profile, three in all.
TEST_F(OpenVPNServiceWaitTest, StopWaitsASecondPerProfileAndStopsAllButTheDisconnected)
{
    module->tunnels
        = { tunnel(QStringLiteral("t1"), VPNStatus::invalid), tunnel(QStringLiteral("t2"), VPNStatus::disconnected),
              tunnel(QStringLiteral("t3"), VPNStatus::connected, { VPNStatus::disconnecting }) };
    auto service = makeService();
    const Duration started = clock.now();
    runTask(service->stop());
    EXPECT_EQ(clock.now() - started, std::chrono::seconds(3));
    const int expectedStops[] = { 1, 0, 1 };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &result = module->tunnels[i];
        EXPECT_EQ(result.stops, expectedStops[i]);
        EXPECT_EQ(result.savedOnDemand, QList<bool> { false });
        // t1's stop lands at 1 s and t3's at 3 s; t2 has no stop times to check.
        for (const auto &time : result.stopTimes)
            EXPECT_EQ(time - started, (i + 1) * std::chrono::seconds(1));
    }
}

// t1 never goes down, so the wait on it times out and stopAndRemove throws before it reaches t2.
TEST_F(OpenVPNServiceWaitTest, StopAndRemoveStopsAtATunnelThatWillNotGoDown)
{
    module->tunnels = { tunnel(QStringLiteral("t1"), VPNStatus::connected, { VPNStatus::connected }),
        tunnel(QStringLiteral("t2"), VPNStatus::connected, { VPNStatus::disconnecting }) };
    auto service = makeService();
    try {
        runTask(service->stopAndRemove());
        ADD_FAILURE() << "no time-out";
    } catch (const OpenVPNError &error) {
        EXPECT_EQ(error.kind(), OpenVPNError::Kind::timeout);
    }
    EXPECT_EQ(module->tunnels[1].stops, 0) << "later profiles are left as they are";
}

} // namespace
