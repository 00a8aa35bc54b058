#pragma once

#include "platform/async/CancelToken.h"

#include <QCoroTask>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>

namespace kx {

using Duration = std::chrono::nanoseconds;
using namespace std::chrono_literals;

/// The one source of time and sleeps. Production uses SystemClock; tests
/// install a VirtualClock so waits of seconds run in no time.
class Clock {
public:
    virtual ~Clock() = default;

    /// Monotonic time since an arbitrary origin.
    virtual Duration now() const = 0;

    /// Suspends for `duration`. Ends early with CancellationError when `token`
    /// is cancelled before or during the sleep.
    virtual QCoro::Task<void> sleep(Duration duration, CancelToken token = {}) = 0;

    /// The process-wide clock (a SystemClock unless replaced).
    static Clock &shared();
    /// Replaces the process-wide clock; the caller keeps ownership. nullptr restores the system clock.
    static void setShared(Clock *clock);
};

/// Counts time spent suspended too (CLOCK_BOOTTIME), so a wait that spans a
/// sleep of the machine ends right after it wakes.
class SystemClock : public Clock {
public:
    Duration now() const override;
    QCoro::Task<void> sleep(Duration duration, CancelToken token = {}) override;
};

/// Time moves only when the test says so (advance) or, with auto-advance on,
/// jumps to the next sleeper's deadline whenever the event loop comes round.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(bool autoAdvance = false)
        : m_autoAdvance(autoAdvance)
    { }
    ~VirtualClock() override;

    Duration now() const override { return m_now; }
    QCoro::Task<void> sleep(Duration duration, CancelToken token = {}) override;

    /// Moves time forward by `duration`, waking every sleeper whose deadline
    /// passes, in deadline order.
    void advance(Duration duration);
    /// Wakes the earliest sleeper, moving time to its deadline. False when none sleeps.
    bool advanceToNext();
    int sleepers() const { return int(m_waiters.size()); }
    void setAutoAdvance(bool on);

private:
    struct Waiter;
    void schedule();
    void wake(std::multimap<Duration, Waiter *>::iterator it);

    Duration m_now { 0 };
    bool m_autoAdvance = false;
    bool m_scheduled = false;
    std::multimap<Duration, Waiter *> m_waiters;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    friend struct VirtualSleep;
};

/// Installs a clock as the shared one for the life of this object.
class ScopedClock {
public:
    explicit ScopedClock(Clock &clock) { Clock::setShared(&clock); }
    ~ScopedClock() { Clock::setShared(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

} // namespace kx
