/*
 * Tests the two clocks and the notification center. A VirtualClock sleep suspends until advance()
 * moves virtual time to its deadline, and sleepers wake in deadline order whatever order they
 * started in. A cancel token ends a sleep with CancellationError and takes it off the sleeper
 * count, and a VirtualClock built with true runs waits through the event loop with no advance()
 * call. SystemClock tests measure real elapsed time, and the last test checks that an observer
 * gets only its own name and stops once its context object is destroyed.
 */
#include "platform/async/Clock.h"

#include "platform/async/NotificationCenter.h"
#include "tests/support/RunTask.h"

#include <QCoroTask>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Returns value only if the sleep ends normally, so a test can tell a finished sleep from one
// ended by the token, whose CancellationError passes straight through.
QCoro::Task<int> sleepThenReturn(Clock &clock, Duration d, CancelToken token, int value)
{
    co_await clock.sleep(d, token);
    co_return value;
}

} // namespace

TEST(VirtualClockTest, SleepersWakeInDeadlineOrderOnlyWhenTimeReachesThem)
{
    VirtualClock clock;
    std::vector<int> woke;
    auto run = [&](Duration d, int id) -> QCoro::Task<void> {
        co_await clock.sleep(d);
        woke.push_back(id);
    };
    // Each task runs up to its first co_await when it is created, so all three are registered
    // before any advance; the start order 5, 1, 3 differs on purpose from the deadline order.
    auto a = run(5s, 5);
    auto b = run(1s, 1);
    auto c = run(3s, 3);
    EXPECT_EQ(clock.sleepers(), 3);
    // Advancing 2s reaches only the 1s deadline, so the 3s and 5s sleepers stay suspended.
    clock.advance(2s);
    EXPECT_EQ(woke, (std::vector<int> { 1 }));
    // Moving on to 12s passes both remaining deadlines, and they wake 3 then 5; now() is the sum
    // of both advances, 2s + 10s.
    clock.advance(10s);
    EXPECT_EQ(woke, (std::vector<int> { 1, 3, 5 }));
    EXPECT_EQ(clock.now(), Duration(12s));
}

TEST(VirtualClockTest, CancelledSleepEndsWithCancellationAndLeavesTheClock)
{
    VirtualClock clock;
    auto token = CancelToken::make();
    bool cancelled = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await clock.sleep(30s, token);
        } catch (const CancellationError &) {
            cancelled = true;
        }
    };
    auto task = run();
    ASSERT_EQ(clock.sleepers(), 1);
    // The sleeper is resumed inside cancel() itself, since cancelled is checked right after with
    // no event loop run; virtual time stays at zero.
    token.cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(clock.sleepers(), 0);
    EXPECT_EQ(clock.now(), Duration(0));
}

TEST(VirtualClockTest, AlreadyCancelledTokenThrowsWithoutSleeping)
{
    VirtualClock clock;
    auto token = CancelToken::make();
    token.cancel();
    // A token cancelled beforehand makes the sleep throw without ever registering a sleeper.
    EXPECT_THROW(kxtest::runTask(sleepThenReturn(clock, 1s, token, 1)), CancellationError);
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST(VirtualClockTest, AutoAdvanceRunsLongWaitsThroughTheEventLoop)
{
    // With auto-advance on, nobody calls advance(): the clock jumps to the 300s deadline while
    // runTask spins the event loop.
    VirtualClock clock(true);
    const int value = kxtest::runTask(sleepThenReturn(clock, 300s, {}, 7));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(clock.now(), Duration(300s));
}

TEST(SystemClockTest, CancelEndsARealSleepEarly)
{
    SystemClock clock;
    auto token = CancelToken::make();
    QTimer::singleShot(10, [token] { token.cancel(); });
    const auto start = clock.now();
    EXPECT_THROW(kxtest::runTask(sleepThenReturn(clock, 60s, token, 1)), CancellationError);
    // The bound is loose on purpose for slow machines; it only proves the 60s sleep did not run
    // its full length.
    EXPECT_LT(clock.now() - start, Duration(30s));
}

TEST(SystemClockTest, ShortSleepCompletes)
{
    SystemClock clock;
    const auto start = clock.now();
    EXPECT_EQ(kxtest::runTask(sleepThenReturn(clock, 20ms, {}, 3)), 3);
    // Only a lower bound is checked, since a real sleep may overrun.
    EXPECT_GE(clock.now() - start, Duration(20ms));
}

TEST(NotificationCenterTest, ObserverSeesOnlyItsNameAndStopsWithItsContext)
{
    auto context = std::make_unique<QObject>();
    int seen = 0;
    QVariantMap info;
    NotificationCenter::shared().observe("A", context.get(), [&](const Notification &n) {
        ++seen;
        info = n.userInfo;
    });
    NotificationCenter::shared().post("B");
    NotificationCenter::shared().post("A", {}, { { "k", 1 } });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(info.value("k").toInt(), 1);
    // Destroying the context removes the observer, so the later post of "A" is not counted.
    context.reset();
    NotificationCenter::shared().post("A");
    EXPECT_EQ(seen, 1);
}
