// The VPN manager's own bookkeeping, with no tunnel host behind it.
#include "vpn/manager/VPNManager.h"

#include "platform/async/Clock.h"
#include "platform/hostlink/VPNStatusNotice.h"
#include "tests/support/RunTask.h"
#include "vpn/ikev2/PersonalVPNManager.h"
#include "vpn/types/VPNConnectError.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

class VPNManagerTest : public ::testing::Test {
protected:
    // Tests read elapsed time from this clock's now(), so waits inside the manager are measured in
    // its time.
    VirtualClock clock { true };
    // Declared after clock and before manager, so the clock exists when the manager is built and
    // is still there when the manager is destroyed, as members are destroyed in reverse order.
    ScopedClock scoped { clock };
    VPNManager manager;
};

TEST_F(VPNManagerTest, connectWithoutServiceFailsAndKeepsOnlyTheType)
{
    // Both types run against the one fixture manager, so the second pass also shows that a failed
    // connect replaces the current entry left by the first.
    for (bool isOpenVPN : { true, false }) {
        const VPNType type = isOpenVPN ? VPNType::openVPN : VPNType::ikev2;
        try {
            // runTask drives the coroutine to its end; the VPNConnectError it raises reaches the
            // catch below.
            kxtest::runTask(manager.connect(isOpenVPN));
            FAIL() << "connect succeeded without a service";
        } catch (const VPNConnectError &e) {
            EXPECT_EQ(e.kind(), VPNConnectError::Kind::notFoundService);
            EXPECT_EQ(e.type(), type);
        }
        // Even a failed connect records what was asked for: the type alone, with no subscription
        // id and no start date.
        ASSERT_TRUE(manager.current().has_value());
        EXPECT_EQ(manager.current()->type, type);
        EXPECT_FALSE(manager.current()->subID.has_value());
        EXPECT_FALSE(manager.current()->startDate.has_value());
    }
}

TEST_F(VPNManagerTest, openVPNLoadBeforeConfigureHasNoConnectInfo)
{
    try {
        // The first argument chooses OpenVPN; an empty ConnectModel has no settings, so the load
        // fails and leaves no OpenVPN service stored, unlike the failed IKEv2 load in the last
        // test.
        kxtest::runTask(manager.load(true, ConnectModel {}, QStringLiteral("sub-1"), std::nullopt));
        FAIL() << "load succeeded without settings";
    } catch (const VPNConnectError &e) {
        EXPECT_EQ(e.kind(), VPNConnectError::Kind::notFoundConnectInfo);
    }
    EXPECT_EQ(manager.openVPN(), nullptr);
}

TEST_F(VPNManagerTest, messagesAreSentOnlyForACurrentOpenVPN)
{
    // There is no current VPN here, and at the next call the current one is IKEv2; in both cases
    // no message is sent and the result is empty.
    EXPECT_FALSE(kxtest::runTask(manager.openVPNMessage(OpenVPNMessageRequest::status)).has_value());
    manager.setCurrent(CurrentVPN { VPNType::ikev2, QStringLiteral("sub-1"), std::nullopt });
    EXPECT_FALSE(kxtest::runTask(manager.openVPNMessage(OpenVPNMessageRequest::status)).has_value());
    EXPECT_FALSE(kxtest::runTask(manager.getStatus(true)).has_value());
}

TEST_F(VPNManagerTest, connectionDateWithoutCurrentIsAbsent)
{
    EXPECT_FALSE(kxtest::runTask(manager.getConnectionDate()).has_value());
    EXPECT_EQ(manager.openVPN(), nullptr);
    EXPECT_EQ(manager.ikev2VPN(), nullptr);
}

TEST_F(VPNManagerTest, disconnectWithoutServicesClearsCurrentAfterBothPasses)
{
    manager.setCurrent(CurrentVPN { VPNType::openVPN, QStringLiteral("sub-1"), std::nullopt });
    const Duration start = clock.now();
    kxtest::runTask(manager.disconnect());
    EXPECT_FALSE(manager.current().has_value());
    // Even with no service to take down, disconnect spends exactly 400 ms of virtual time before
    // it returns.
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(400));
    EXPECT_FALSE(manager.isDisconnecting());
}

TEST_F(VPNManagerTest, secondDisconnectWaitsForTheRunningOne)
{
    bool firstDone = false;
    bool secondDone = false;
    auto first = [&]() -> QCoro::Task<void> {
        co_await manager.disconnect();
        firstDone = true;
    };
    auto second = [&]() -> QCoro::Task<void> {
        co_await manager.disconnect();
        // Checked after the second disconnect resumes: it must not finish before the running one
        // does.
        EXPECT_TRUE(firstDone);
        secondDone = true;
    };
    // The task runs until its first suspension as soon as it is made, so the manager reports it is
    // disconnecting before anything awaits it.
    auto a = first();
    EXPECT_TRUE(manager.isDisconnecting());
    auto b = second();
    ASSERT_TRUE(kxtest::spinUntil([&] { return firstDone && secondDone; }));
    EXPECT_FALSE(manager.isDisconnecting());
}

TEST_F(VPNManagerTest, StatusNoticesOfTheVPNInUseFeedTheTypedState)
{
    const QString personal = PersonalVPNManager::NotificationObject;
    const QString tunnel = QStringLiteral("tunnel-profile-1");
    // A fixed UTC instant, so the recorded startDate can be compared exactly.
    const QDateTime up = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    struct Case {
        const char *name;
        std::optional<VPNType> inUse;
        hostlink::VPNStatusNotice notice;
        std::optional<VPNStatus> told; // the vpnStatusChanged argument, if any
        std::optional<QDateTime> startDate;
    };
    const Case cases[] = {
        { "nothing in use", std::nullopt, { tunnel, VPNStatus::connected, up }, std::nullopt, std::nullopt },
        { "tunnel up while OpenVPN is in use", VPNType::openVPN, { tunnel, VPNStatus::connected, up },
            VPNStatus::connected, up },
        { "personal VPN up while OpenVPN is in use", VPNType::openVPN, { personal, VPNStatus::connected, up },
            std::nullopt, std::nullopt },
        { "personal VPN connecting while IKEv2 is in use", VPNType::ikev2, { personal, VPNStatus::connecting, {} },
            VPNStatus::connecting, std::nullopt },
        { "tunnel down while IKEv2 is in use", VPNType::ikev2, { tunnel, VPNStatus::disconnected, {} }, std::nullopt,
            std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager for each case hides the fixture's, so no case sees state left by the one
        // before.
        VPNManager manager;
        if (c.inUse)
            manager.setCurrent(CurrentVPN { c.inUse, QStringLiteral("sub-1"), std::nullopt });
        std::vector<VPNStatus> told;
        int currentChanges = 0;
        QObject::connect(&manager, &VPNManager::vpnStatusChanged, [&](VPNStatus status) { told.push_back(status); });
        QObject::connect(&manager, &VPNManager::currentChanged, [&] { ++currentChanges; });

        // Posted twice: the repeat carries the same status, so at most one vpnStatusChanged is
        // expected and told holds at most one entry.
        c.notice.post();
        c.notice.post(); // the same status again is no change

        EXPECT_EQ(told, c.told ? std::vector<VPNStatus> { *c.told } : std::vector<VPNStatus> {});
        // When no notice is taken up, the property stays at VPNStatus::invalid.
        EXPECT_EQ(manager.property("vpnStatus").value<VPNStatus>(), c.told.value_or(VPNStatus::invalid));
        if (c.inUse) {
            EXPECT_EQ(manager.current()->startDate, c.startDate);
        }
        // currentChanged fires only when a connected notice gives the current VPN its start date;
        // a connecting notice changes the status alone.
        EXPECT_EQ(currentChanges, c.startDate ? 1 : 0);
    }
}

TEST_F(VPNManagerTest, disconnectKeepsAServiceLoadedDuringItsPass)
{
    // A connect attempt loads its IKEv2 service while the disconnect waits after its IKEv2 pass: the pass
    // drops only what it took down, so the attempt still finds its service to start.
    clock.setAutoAdvance(false);
    bool done = false;
    auto disconnect = [&]() -> QCoro::Task<void> {
        co_await manager.disconnect();
        done = true;
    };
    auto running = disconnect();
    // With auto-advance off, the disconnect stays asleep after its IKEv2 pass; one sleeper means
    // the load below runs inside that pause.
    ASSERT_TRUE(kxtest::spinUntil([&] { return clock.sleepers() == 1; }));
    try {
        kxtest::runTask(manager.load(false, ConnectModel {}, QStringLiteral("sub-1"), std::nullopt));
    } catch (const std::exception &) {
        // without connection details the load fails; its new service stays stored all the same
    }
    const IKEv2VPNService *loaded = manager.ikev2VPN();
    ASSERT_NE(loaded, nullptr);
    clock.setAutoAdvance(true);
    ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
    // The same pointer after the disconnect ends shows that its pass left alone a service it did
    // not take down.
    EXPECT_EQ(manager.ikev2VPN(), loaded);
}

} // namespace
