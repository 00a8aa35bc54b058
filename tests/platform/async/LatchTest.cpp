/*
 * Tests Latch. Waiters suspend in wait() until open(), which resumes each of them once, from the
 * event loop, in the order they waited. Once the latch is open, a wait() returns at once.
 */
#include "platform/async/Latch.h"

#include "tests/support/RunTask.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kx;

TEST(LatchTest, OpenReleasesEveryWaiterOnceAndLaterWaitsReturnAtOnce)
{
    auto latch = std::make_shared<Latch>();
    std::vector<int> released;
    // The latch is passed as a shared_ptr parameter so the coroutine frame keeps it alive while
    // suspended.
    auto waiter = [](std::shared_ptr<Latch> latch, std::vector<int> &released, int id) -> QCoro::Task<void> {
        co_await latch->wait();
        released.push_back(id);
    };
    auto first = waiter(latch, released, 1);
    auto second = waiter(latch, released, 2);
    EXPECT_TRUE(released.empty());

    latch->open();
    latch->open(); // a second open must not resume anyone twice
    EXPECT_TRUE(released.empty()) << "waiters resume from the event loop, not inside open()";
    ASSERT_TRUE(kxtest::spinUntil([&] { return released.size() == 2; }));
    EXPECT_EQ(released, (std::vector<int> { 1, 2 }));

    auto late = waiter(latch, released, 3);
    // Since the latch is already open, waiter 3 is appended without suspending and without
    // spinning the event loop.
    EXPECT_EQ(released, (std::vector<int> { 1, 2, 3 }));
}
