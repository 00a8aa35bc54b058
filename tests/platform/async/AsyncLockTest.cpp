/*
 * Checks that AsyncLock grants the lock in the order it was asked for. Each helper takes the lock,
 * holds it through a Guard while sleeping on an auto-advancing virtual clock, and logs when it
 * enters and leaves. The log then shows holders never overlap.
 */
#include "platform/async/AsyncLock.h"

#include "platform/async/Clock.h"
#include "tests/support/RunTask.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kx;

namespace {

QCoro::Task<void> hold(AsyncLock &lock, Clock &clock, Duration work, QStringList &log, QString name)
{
    co_await lock.lock();
    // The Guard releases the lock when the coroutine ends, which lets the next waiter in and
    // leaves isHeld() false at the end.
    AsyncLock::Guard guard(lock);
    log.append(name + QStringLiteral(" in"));
    co_await clock.sleep(work);
    log.append(name + QStringLiteral(" out"));
}

} // namespace

TEST(AsyncLockTest, HoldersTakeTurnsInTheOrderTheyAsked)
{
    VirtualClock clock(/*autoAdvance=*/true);
    AsyncLock lock;
    QStringList log;
    auto a = hold(lock, clock, 3s, log, QStringLiteral("a"));
    auto b = hold(lock, clock, 1s, log, QStringLiteral("b"));
    auto c = hold(lock, clock, 2s, log, QStringLiteral("c"));
    // b sleeps the shortest yet still waits for a to leave, so the order follows who asked first,
    // not who would finish first.
    ASSERT_TRUE(kxtest::spinUntil([&] { return log.size() == 6; }));
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("a in"), QStringLiteral("a out"), QStringLiteral("b in"), QStringLiteral("b out"),
            QStringLiteral("c in"), QStringLiteral("c out") }));
    EXPECT_FALSE(lock.isHeld());
}
