// The host's own timing on a virtual clock: on-demand back-off, the grace
// given to a provider that will not stop, and sleep and wake. The host runs
// in this process with real provider processes.

#include "platform/async/Clock.h"
#include "platform/tunneld/TunnelHost.h"
#include "platform/tunneld/TunnelModule.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::hostlink;
using namespace kx::tunneld;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

// Every test registers one provider under this identifier, so launches() and fixture.calls() read
// only that provider's log.
const QString kProvider = QStringLiteral("net.kxtest.clock");

/// The host's status events, as they go out.
class RecordedEvents : public HostEvents {
public:
    explicit RecordedEvents(TunnelHost &host)
        : m_host(host)
    { }
    // Records the body first and then forwards it unchanged to the host, so clients still get each
    // status event while the tests can read the bodies back in the order they were published.
    void publish(const QString &event, const QJsonObject &body, uid_t owner) override
    {
        bodies.append(body);
        m_host.publish(event, body, owner);
    }
    QList<QJsonObject> bodies;

private:
    // Held by reference: the fixture declares events after host, so host is built before this
    // object and destroyed after it.
    TunnelHost &m_host;
};

class TunnelModuleClockTest : public ::testing::Test {
protected:
    // Registers the provider, then builds, opens and adds the module, and only then listens on the
    // socket. An empty timing leaves ProviderSession::Timing's own defaults in place; the expiry
    // test passes longer stop and kill graces instead.
    void startHost(const QStringList &providerArguments, ProviderSession::Timing timing = {})
    {
        fixture.addProvider(kProvider, providerArguments);
        TunnelModule::Settings settings; // production timing
        settings.profileDirectory = fixture.profileDirectory();
        settings.providerDirectory = fixture.providerDirectory();
        settings.timing = timing;
        // The module publishes through events, so every status body passes through RecordedEvents
        // on its way to the host.
        module = std::make_shared<TunnelModule>(settings, events);
        module->open();
        host.addModule(module);
        host.listen(fixture.socketPath());
    }

    // Counts the provider's recorded launch calls. Each start of a provider process adds one,
    // which is how the tests tell a restart from a tunnel that is still running.
    int launches() const { return int(fixture.calls(kProvider, QStringLiteral("launch")).size()); }

    VirtualClock clock;
    // Built on clock before host and module, so the module's waits sleep on the virtual clock and
    // end only when a test advances it; clock.sleepers() counts the waits that are pending.
    ScopedClock scopedClock { clock };
    kxtest::HostFixture fixture;
    TunnelHost host;
    RecordedEvents events { host };
    std::shared_ptr<TunnelModule> module;
};

// The wait doubles after each failed run and stops growing at 300 s: 5, 10, 20, 40, 80, 160, then
// 320 held to 300, and 300 again.
TEST_F(TunnelModuleClockTest, OnDemandRestartsBackOffFromFiveSecondsToFiveMinutes)
{
    // Every run ends by itself before it connects, as on a machine without network.
    startHost({ QStringLiteral("--no-settings"), QStringLiteral("--exit-after-ms"), QStringLiteral("0") });
    auto manager = fixture.saveProfile(kProvider, true);
    runTask(manager->connection().startVPNTunnel());

    using std::chrono::seconds;
    const seconds delays[]
        = { seconds(5), seconds(10), seconds(20), seconds(40), seconds(80), seconds(160), seconds(300), seconds(300) };
    // Launches seen so far. The app's own start makes 1, and each delay that runs out adds one, so
    // the eight delays end at 9.
    int expected = 1;
    for (const auto delay : delays) {
        SCOPED_TRACE(delay.count());
        ASSERT_TRUE(spinUntil([&] { return launches() == expected; }));
        // Ended, and only the restart waits on the clock.
        ASSERT_TRUE(spinUntil([&] {
            return module->connectionState(manager->identifier()).status == VPNStatus::disconnected
                && clock.sleepers() == 1;
        }));
        // Stopping 1 ms short must leave the restart still sleeping; the last millisecond then
        // releases it. This pins each wait to exactly its delay.
        clock.advance(delay - std::chrono::milliseconds(1));
        EXPECT_EQ(clock.sleepers(), 1) << "restarted early";
        clock.advance(std::chrono::milliseconds(1));
        ++expected;
    }
    ASSERT_TRUE(spinUntil([&] { return launches() == expected; }));

    // The app's stop ends the cycle: nothing waits any more.
    runTask(manager->connection().stopVPNTunnel());
    // After the stop the status must be disconnected with no sleeper left, so no further restart
    // is pending.
    ASSERT_TRUE(spinUntil([&] {
        return module->connectionState(manager->identifier()).status == VPNStatus::disconnected
            && clock.sleepers() == 0;
    }));
}

TEST_F(TunnelModuleClockTest, ProviderThatIgnoresStopIsTerminatedAfterTheGraceTimes)
{
    // The provider answers nothing to the stop request, so only the host's grace waits can end the
    // tunnel.
    startHost({ QStringLiteral("--ignore-stop") });
    auto manager = fixture.saveProfile(kProvider);
    runTask(manager->connection().startVPNTunnel());
    ASSERT_TRUE(spinUntil([&] { return manager->connection().status() == VPNStatus::connected; }));
    runTask(manager->connection().stopVPNTunnel());
    // Waits until the provider's log shows the stop request, so the grace waits below have begun.
    ASSERT_TRUE(spinUntil([&] { return !fixture.calls(kProvider, QStringLiteral("stop")).isEmpty(); }));

    // Two waits of 5 s (for the stop's answer, then for the exit) before SIGTERM.
    for (int wait = 0; wait < 2; ++wait) {
        SCOPED_TRACE(wait);
        ASSERT_TRUE(spinUntil([&] { return clock.sleepers() == 1; }));
        // A predicate that is never true just runs the event loop for 50 ms. That is long enough
        // for an early end to show as a status other than disconnecting.
        spinUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(manager->connection().status(), VPNStatus::disconnecting);
        clock.advance(std::chrono::seconds(5));
    }
    EXPECT_TRUE(spinUntil([&] { return manager->connection().status() == VPNStatus::disconnected; }));
    EXPECT_EQ(launches(), 1) << "a stop by the app starts nothing again";
}

TEST_F(TunnelModuleClockTest, SleepAndWakeReachTheProviderOrStopItWhenTheProfileSaysSo)
{
    // Without provider arguments the provider connects and answers stop, sleep and wake normally.
    startHost({});
    struct Case {
        const char *name;
        bool disconnectOnSleep;
        QStringList calls;
        VPNStatus after;
    };
    const Case cases[] = {
        { "stays up", false, { QStringLiteral("sleep"), QStringLiteral("wake") }, VPNStatus::connected },
        { "disconnects on sleep", true, { QStringLiteral("stop") }, VPNStatus::disconnected },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = fixture.saveProfile(kProvider);
        manager->profile().protocolConfiguration->disconnectOnSleep = c.disconnectOnSleep;
        runTask(manager->saveToPreferences());
        // The call log keeps growing across both cases for the same provider, so only entries past
        // this index belong to this case.
        const auto before = fixture.calls(kProvider).size();
        runTask(manager->connection().startVPNTunnel());
        ASSERT_TRUE(spinUntil([&] { return manager->connection().status() == VPNStatus::connected; }));
        // The sleep notice is awaited before the wake is sent, so the provider sees them in that
        // order.
        runTask(host.systemWillSleep());
        host.systemDidWake();
        EXPECT_TRUE(spinUntil([&] { return manager->connection().status() == c.after; }));
        // Another 100 ms of event loop, so a late, unexpected call would still land in the list
        // compared below.
        spinUntil([] { return false; }, std::chrono::milliseconds(100));
        QStringList calls;
        const auto all = fixture.calls(kProvider);
        // Launch and start calls come from the start itself, not from sleep or wake, so they are
        // left out of the comparison.
        for (auto i = before; i < all.size(); ++i) {
            const auto call = all[i].value(QStringLiteral("call")).toString();
            if (call != QStringLiteral("launch") && call != QStringLiteral("start"))
                calls << call;
        }
        EXPECT_EQ(calls, c.calls);
        if (c.disconnectOnSleep)
            EXPECT_EQ(fixture.calls(kProvider, QStringLiteral("stop")).last().value(QStringLiteral("reason")).toInt(),
                int(StopReason::sleep));
        // Removing the profile and waiting for invalid takes the tunnel down, so the next case
        // starts with no tunnel up.
        runTask(manager->removeFromPreferences());
        ASSERT_TRUE(
            spinUntil([&] { return module->connectionState(manager->identifier()).status == VPNStatus::invalid; }));
    }
}

TEST_F(TunnelModuleClockTest, AStartWaitingForTheMachineExpiresAfterThirtySeconds)
{
    // The user's first tunnel takes long to end: its provider ignores the stop for ten minutes.
    startHost({ QStringLiteral("--ignore-stop") },
        { .stopGrace = std::chrono::minutes(10), .killGrace = std::chrono::minutes(10) });
    auto first = fixture.saveProfile(kProvider);
    auto second = fixture.saveProfile(kProvider);
    runTask(first->connection().startVPNTunnel());
    ASSERT_TRUE(spinUntil([&] { return first->connection().status() == VPNStatus::connected; }));

    // The second start stops the first and waits for the machine.
    runTask(second->connection().startVPNTunnel());
    ASSERT_TRUE(spinUntil([&] { return !fixture.calls(kProvider, QStringLiteral("stop")).isEmpty(); }));
    // The stop has reached the first provider, yet the second tunnel still shows connecting while
    // it waits.
    EXPECT_EQ(module->connectionState(second->identifier()).status, VPNStatus::connecting);
    // One millisecond short of 30 s the start must still be waiting; the next millisecond expires
    // it.
    clock.advance(std::chrono::seconds(30) - std::chrono::milliseconds(1));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(module->connectionState(second->identifier()).status, VPNStatus::connecting) << "expired early";

    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(
        spinUntil([&] { return module->connectionState(second->identifier()).status == VPNStatus::disconnected; }));
    // Searches from the newest body back to the latest event about the second tunnel, which should
    // be the expiry.
    const auto expiry = std::find_if(events.bodies.crbegin(), events.bodies.crend(), [&](const QJsonObject &body) {
        return body.value(QStringLiteral("identifier")).toString() == second->identifier();
    });
    ASSERT_NE(expiry, events.bodies.crend());
    EXPECT_EQ(ConnectionState::fromJson(*expiry).status, VPNStatus::disconnected);
    EXPECT_FALSE(expiry->value(QStringLiteral("lastDisconnectError")).toObject().isEmpty())
        << "the expiry reaches the status stream without its reason";

    // When the first tunnel finally ends, the expired start stays dropped.
    for (int wait = 0; wait < 2; ++wait) {
        ASSERT_TRUE(spinUntil([&] { return clock.sleepers() == 1; }));
        clock.advance(std::chrono::minutes(10));
    }
    ASSERT_TRUE(spinUntil([&] { return first->connection().status() == VPNStatus::disconnected; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
    // Only the first tunnel's launch: the expired start was not run when the machine became free.
    EXPECT_EQ(launches(), 1) << "the dropped start ran after all";
    EXPECT_EQ(module->connectionState(second->identifier()).status, VPNStatus::disconnected);
}

} // namespace
