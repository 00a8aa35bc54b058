// The view models' shared reaction to a failed web-API request: network-error popup, or
// recovery of a stopped tunnel with the screen's retry.
#include "screens/base/ViewModel.h"

#include "api/base/APIClientError.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::popupName;
using kxtest::runTask;

namespace {

using Kind = PopupType::Kind;
using Reply = std::optional<OpenVPNMessageResponse>;

// Which VPN the fake reports as in use; none skips setUp, so no VPN is current.
enum class Tunnel { none, ikev2, openVPN };
// none passes an empty Retry, as for login. succeeds returns normally, and throws raises
// invalidResponse from inside the retry.
enum class RetryKind { none, succeeds, throws };

// One row: what the fake VPN control answers, then the expected result. asked means the status was
// requested once. recovers means the disconnect popup was followed by close, with exactly one
// disconnect.
struct NetworkErrorCase {
    const char *name;
    Tunnel tunnel;
    std::function<Reply()> answer; // null: the status request throws
    RetryKind retry;
    bool asked;
    bool recovers;
    bool stopRefused = false; // the host does not take the stop: still up, told, no retry
};

// The fixture gives the fake VPN control vpn, the virtual clock, the popup log, and shared(),
// which every model is built from.
class ViewModelTest : public kxtest::ScreenFixture { };

// A new model is idle and not refreshing, and its page data is at page 1 with no items. vpnManager
// is the fixture's own fake, compared by address.
TEST_F(ViewModelTest, StartsIdleOnPageOne)
{
    ViewModel model(shared());
    EXPECT_FALSE(model.isRefresh());
    EXPECT_FALSE(model.isShowIndicator());
    EXPECT_EQ(model.status(), APIStatus::idle);
    EXPECT_EQ(model.pageData().totalCount, 0);
    EXPECT_FALSE(model.pageData().totalPage);
    EXPECT_EQ(model.pageData().page, 1);
    EXPECT_EQ(&model.vpnManager(), &vpn);
}

// Each setter signals only on a real change. Setting refresh true twice gives 1, indicator true
// then false gives 2, and the same status twice gives 1.
TEST_F(ViewModelTest, SettersTellOnlyOfChanges)
{
    ViewModel model(shared());
    int refresh = 0, indicator = 0, status = 0;
    QObject::connect(&model, &ViewModel::isRefreshChanged, [&] { ++refresh; });
    QObject::connect(&model, &ViewModel::isShowIndicatorChanged, [&] { ++indicator; });
    QObject::connect(&model, &ViewModel::statusChanged, [&] { ++status; });
    model.setIsRefresh(true);
    model.setIsRefresh(true);
    model.setIsShowIndicator(true);
    model.setIsShowIndicator(false);
    model.setStatus(APIStatus::requseting);
    model.setStatus(APIStatus::requseting);
    EXPECT_EQ(refresh, 1);
    EXPECT_EQ(indicator, 2);
    EXPECT_EQ(status, 1);
}

// The status is asked only when OpenVPN is in use. Only a stop or disconnected reply leads to
// recovery. Idle, connecting, an empty reply and a thrown status request each lead to the plain
// network-error popup, as do no VPN and IKEv2.
TEST_F(ViewModelTest, NetworkErrorRoutine)
{
    const auto idle = [] { return Reply(OpenVPNMessageResponse::idle()); };
    const auto connecting = [] { return Reply(OpenVPNMessageResponse::connecting(OpenVPNConnectState::connect, 1)); };
    const auto stop = [] { return Reply(OpenVPNMessageResponse::stop()); };
    const auto disconnected = [] { return Reply(OpenVPNMessageResponse::disconnected()); };
    // An empty optional: the status request returns, but with no message.
    const auto silent = [] { return Reply(); };
    const NetworkErrorCase cases[] = {
        { "no VPN in use", Tunnel::none, idle, RetryKind::succeeds, false, false },
        { "IKEv2 in use", Tunnel::ikev2, stop, RetryKind::succeeds, false, false },
        { "tunnel idle", Tunnel::openVPN, idle, RetryKind::succeeds, true, false },
        { "tunnel connecting", Tunnel::openVPN, connecting, RetryKind::succeeds, true, false },
        { "tunnel silent", Tunnel::openVPN, silent, RetryKind::succeeds, true, false },
        { "tunnel gone", Tunnel::openVPN, nullptr, RetryKind::succeeds, true, false },
        { "tunnel stopped", Tunnel::openVPN, stop, RetryKind::succeeds, true, true },
        { "tunnel disconnected", Tunnel::openVPN, disconnected, RetryKind::succeeds, true, true },
        { "stopped, retry throws", Tunnel::openVPN, stop, RetryKind::throws, true, true },
        { "stopped, no retry (login)", Tunnel::openVPN, stop, RetryKind::none, true, true },
        { "stopped, the host refuses the stop", Tunnel::openVPN, stop, RetryKind::succeeds, true, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is replaced for each case, so counters and the set-up VPN from the last row do
        // not carry over.
        vpn = kxtest::FakeVPNControl();
        if (c.tunnel != Tunnel::none)
            vpn.setUp(c.tunnel == Tunnel::openVPN ? VPNType::openVPN : VPNType::ikev2, QStringLiteral("S1"));
        vpn.statusReply = c.answer;
        // A null answer makes the status request throw; this is the "tunnel gone" row.
        vpn.statusThrows = !c.answer;
        vpn.stopRefused = c.stopRefused;
        log.clear();
        ViewModel model(shared());
        int retries = 0;
        Duration retriedAt {};
        ViewModel::Retry retry;
        if (c.retry != RetryKind::none)
            retry = [&, throws = c.retry == RetryKind::throws]() -> QCoro::Task<void> {
                ++retries;
                retriedAt = clock.now();
                // The popup is still up while the retry runs.
                EXPECT_EQ(log.popupKinds().back(), Kind::disconnect);
                if (throws)
                    throw APIClientError::invalidResponse();
                co_return;
            };
        // Virtual time at the start, so the 700 ms check below measures only the routine's own
        // pauses.
        const Duration start = clock.now();
        // The case's retry is handed in, empty for RetryKind::none.
        runTask(ViewModelTestAccess::handleNetworkError(model, retry));

        EXPECT_EQ(vpn.statusAsks, c.asked ? 1 : 0);
        if (c.recovers) {
            // A throwing retry still ends with the popup closed, and no network-error popup
            // follows it.
            EXPECT_EQ(log.names(), QStringList({ popupName(Kind::disconnect), QStringLiteral("Push_Popup:close") }));
            EXPECT_EQ(vpn.disconnects, 1);
            EXPECT_EQ(retries, c.retry == RetryKind::none ? 0 : 1);
            if (retries) { // after the disconnect's 0.4 s, another 0.3 s
                // 400 ms + 300 ms = 700 ms of virtual time between the start and the retry.
                EXPECT_EQ(retriedAt - start, std::chrono::milliseconds(700));
            }
        } else if (c.stopRefused) {
            // The stop is tried once and the VPN stays up. Then the network-error popup follows
            // the disconnect popup, and no retry runs.
            EXPECT_EQ(log.names(), QStringList({ popupName(Kind::disconnect), popupName(Kind::networkError) }));
            EXPECT_EQ(vpn.disconnects, 1);
            EXPECT_EQ(retries, 0);
            EXPECT_TRUE(vpn.currentVPN) << "the VPN the host kept is still the one in use";
        } else {
            EXPECT_EQ(log.names(), QStringList({ popupName(Kind::networkError) }));
            EXPECT_EQ(vpn.disconnects, 0);
            EXPECT_EQ(retries, 0);
        }
    }
}

// The model is destroyed while the routine sleeps in its recovery pause. The routine must still
// finish and close its popup, and no retry may count while the model lives.
TEST_F(ViewModelTest, RecoveryEndsWhenTheModelGoesMeanwhile)
{
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    vpn.statusReply = [] { return std::optional(OpenVPNMessageResponse::stop()); };
    auto model = std::make_unique<ViewModel>(shared());
    QPointer<ViewModel> weak(model.get());
    int retries = 0;
    bool done = false;
    // With auto-advance off, the routine stays parked in its first sleep until the clock is let
    // go.
    clock.setAutoAdvance(false);
    // The coroutine is invoked at once; done is set only after handleNetworkError has fully
    // returned.
    auto routine = [](ViewModel &m, std::function<QCoro::Task<void>()> retry,
                       bool &done) -> QCoro::Task<void> {
        co_await ViewModelTestAccess::handleNetworkError(m, std::move(retry));
        done = true;
    }(
                                       *model,
                                       [weak, &retries]() -> QCoro::Task<void> {
                                           // The QPointer is null once the model is gone, so only
                                           // a retry run on a live model counts.
                                           if (weak)
                                               ++retries;
                                           co_return;
                                       },
                                       done);
    // One sleeper means the routine is paused on the clock; only then is the model destroyed.
    ASSERT_TRUE(kxtest::spinUntil([&] { return clock.sleepers() == 1; }));
    model.reset();
    // Letting the clock run ends the pause with the model already gone.
    clock.setAutoAdvance(true);
    ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(log.names().last(), QStringLiteral("Push_Popup:close"));
}

} // namespace
