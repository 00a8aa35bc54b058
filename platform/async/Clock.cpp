/*
 * Switches the process-wide clock and implements two clocks. SystemClock reads CLOCK_BOOTTIME and
 * sleeps on a one-shot timerfd watched by a QSocketNotifier, falling back to a QTimer when
 * timerfd_create fails; either wait also ends on the token's cancelled signal. VirtualClock keeps
 * sleepers in a multimap by deadline and wakes them as tests advance time or as a zero-delay timer
 * auto-advances. A shared alive flag keeps sleepers and queued timers from touching a destroyed
 * clock.
 */
#include "platform/async/Clock.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <ctime>
#include <memory>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kx {

namespace {

SystemClock &systemClock()
{
    // Function-local static, created on first use and never replaced.
    static SystemClock clock;
    return clock;
}

// Null means shared() answers the system clock.
Clock *g_shared = nullptr;

// One sleep on a CLOCK_BOOTTIME timerfd, ended early by the cancel token.
class BootTimeSleep {
public:
    BootTimeSleep(Duration duration, CancelToken token)
        : m_duration(duration)
        , m_token(std::move(token))
    { }
    // Copied only before it suspends, if at all; the timer exists after await_suspend.
    BootTimeSleep(const BootTimeSleep &other)
        : m_duration(other.m_duration)
        , m_token(other.m_token)
    { }
    BootTimeSleep &operator=(const BootTimeSleep &) = delete;
    ~BootTimeSleep() { teardown(); }

    // A zero or negative duration, or an already cancelled token, finishes without suspending;
    // await_resume still throws for the cancelled case.
    bool await_ready() const { return m_duration <= Duration::zero() || m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd < 0) {
            // No timerfd: fall back to the event loop's monotonic timer.
            m_context = new QObject;
            QTimer::singleShot(
                std::chrono::duration_cast<std::chrono::milliseconds>(m_duration), m_context, [this] { finish(); });
        } else {
            // it_interval stays zero, so the timer fires once.
            itimerspec timeout {};
            const auto ns = m_duration.count();
            // Splits the nanosecond count, e.g. 1'500'000'000 ns gives tv_sec 1 and tv_nsec
            // 500'000'000.
            timeout.it_value.tv_sec = time_t(ns / 1'000'000'000);
            timeout.it_value.tv_nsec = long(ns % 1'000'000'000);
            // Flags 0 makes the expiry relative to now.
            timerfd_settime(m_fd, 0, &timeout, nullptr);
            // The context owns the notifier and scopes every connection, so deleting it ends all
            // of them together.
            m_context = new QObject;
            auto *notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, m_context);
            QObject::connect(notifier, &QSocketNotifier::activated, m_context, [this] { finish(); });
        }
        // A default token has no source, so only the timer can end the wait.
        if (auto *source = m_token.source())
            QObject::connect(source, &CancelSource::cancelled, m_context, [this] { finish(); });
    }

    // Throws CancellationError when the token is cancelled by the time the coroutine resumes, even
    // if the timer fired first.
    void await_resume() { m_token.check(); }

private:
    void finish()
    {
        teardown();
        // Clearing the handle first means any later finish() resumes nothing.
        auto handle = std::exchange(m_handle, nullptr);
        if (handle)
            handle.resume();
    }

    void teardown()
    {
        if (m_context) {
            // We may be inside a signal of an object the context owns: delete later.
            m_context->disconnect();
            for (auto *child : m_context->findChildren<QSocketNotifier *>())
                child->setEnabled(false);
            std::exchange(m_context, nullptr)->deleteLater();
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    Duration m_duration;
    CancelToken m_token;
    std::coroutine_handle<> m_handle;
    QObject *m_context = nullptr;
    int m_fd = -1;
};

} // namespace

Clock &Clock::shared()
{
    return g_shared ? *g_shared : systemClock();
}

void Clock::setShared(Clock *clock)
{
    g_shared = clock;
}

Duration SystemClock::now() const
{
    timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// A cancelled token throws before any timer is made; the awaiter lives in the coroutine frame, so
// destroying the frame mid-sleep tears the timer down.
QCoro::Task<void> SystemClock::sleep(Duration duration, CancelToken token)
{
    token.check();
    BootTimeSleep sleep(duration, token);
    co_await sleep;
}

// ---------------------------------------------------------------------------

struct VirtualClock::Waiter {
    std::coroutine_handle<> handle;
    QMetaObject::Connection cancelConnection;
    // True while the waiter sits in the clock's map; wake() clears it so the owner does not erase
    // twice.
    bool registered = false;
};

// Registers with the virtual clock and leaves it again if the sleeping
// coroutine is destroyed first.
struct VirtualSleep {
    VirtualClock *clock;
    Duration deadline;
    CancelToken token;
    VirtualClock::Waiter waiter;
    std::multimap<Duration, VirtualClock::Waiter *>::iterator it;
    // A copy of the clock's alive flag, so the destructor can tell whether the clock still exists.
    std::shared_ptr<bool> clockAlive;

    // A deadline already reached, e.g. a zero duration, does not suspend.
    bool await_ready() const { return token.isCancelled() || deadline <= clock->now(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter.handle = handle;
        clockAlive = clock->m_alive;
        // Equal deadlines keep insertion order in a multimap, so they wake in the order they were
        // registered.
        it = clock->m_waiters.emplace(deadline, &waiter);
        waiter.registered = true;
        if (auto *source = token.source()) {
            // Cancelling wakes the sleeper at once without moving time; await_resume then throws.
            waiter.cancelConnection = QObject::connect(source, &CancelSource::cancelled, source, [this] {
                if (waiter.registered)
                    clock->wake(it);
            });
        }
        // Lets auto-advance notice the new sleeper.
        clock->schedule();
    }

    void await_resume() { token.check(); }

    ~VirtualSleep()
    {
        QObject::disconnect(waiter.cancelConnection);
        if (waiter.registered && clockAlive && *clockAlive)
            clock->m_waiters.erase(it);
    }
};

// Clearing the alive flag makes pending sleepers and a queued auto-advance leave the clock alone.
VirtualClock::~VirtualClock()
{
    *m_alive = false;
}

QCoro::Task<void> VirtualClock::sleep(Duration duration, CancelToken token)
{
    token.check();
    // The deadline is absolute, e.g. now 2 s plus a 3 s sleep gives 5 s.
    VirtualSleep sleep { this, m_now + duration, token, {}, {}, {} };
    co_await sleep;
}

void VirtualClock::wake(std::multimap<Duration, Waiter *>::iterator it)
{
    Waiter *waiter = it->second;
    // Erased before resuming, because the resumed coroutine may sleep again and insert into the
    // same map.
    m_waiters.erase(it);
    // The VirtualSleep owning this waiter must not erase it again.
    waiter->registered = false;
    QObject::disconnect(waiter->cancelConnection);
    // Resumes synchronously, inside the caller's stack.
    waiter->handle.resume();
}

void VirtualClock::advance(Duration duration)
{
    const Duration target = m_now + duration;
    // E.g. now 0, sleepers at 1 s and 3 s, advance(2s): the 1 s sleeper wakes at now 1 s, the loop
    // stops at 3 s and now ends at 2 s; a sleeper that re-sleeps 0.5 s gets 1.5 s and also wakes
    // in this loop.
    while (!m_waiters.empty() && m_waiters.begin()->first <= target) {
        // max keeps time from moving backwards.
        m_now = std::max(m_now, m_waiters.begin()->first);
        wake(m_waiters.begin());
    }
    m_now = std::max(m_now, target);
}

bool VirtualClock::advanceToNext()
{
    if (m_waiters.empty())
        return false;
    m_now = std::max(m_now, m_waiters.begin()->first);
    wake(m_waiters.begin());
    return true;
}

void VirtualClock::setAutoAdvance(bool on)
{
    m_autoAdvance = on;
    schedule();
}

void VirtualClock::schedule()
{
    // At most one timer is queued at a time, and none while auto-advance is off or nobody sleeps.
    if (!m_autoAdvance || m_scheduled || m_waiters.empty())
        return;
    m_scheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    QTimer::singleShot(0, [this, alive] {
        // Returns when the clock is gone or being destroyed.
        if (alive.expired() || !*alive.lock())
            return;
        m_scheduled = false;
        // Auto-advance may have been switched off while the timer was queued.
        if (m_autoAdvance)
            advanceToNext();
        // Re-arms for the remaining sleepers, so each event-loop turn wakes one sleeper.
        schedule();
    });
}

} // namespace kx
