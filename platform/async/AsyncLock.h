#pragma once

// moc reads this header through the QObjects that hold a lock; with a Qt header first it
// skips the standard library's C++20 headers, which it cannot parse.
#include <QtGlobal>
#include <coroutine>
#include <deque>

namespace kx {

/// A lock for coroutines on one thread: holders take turns in the order they
/// asked. A waiting coroutine resumes from the event loop, never inside the
/// unlocking caller's stack.
class AsyncLock {
public:
    class Acquire {
    public:
        explicit Acquire(AsyncLock &lock)
            : m_lock(lock)
        { }
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept { }

    private:
        AsyncLock &m_lock;
    };

    /// Releases the lock when it goes out of scope.
    class Guard {
    public:
        explicit Guard(AsyncLock &lock)
            : m_lock(&lock)
        { }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { m_lock->unlock(); }

    private:
        AsyncLock *m_lock;
    };

    /// co_await lock(), then hold a Guard.
    Acquire lock() { return Acquire(*this); }
    void unlock();
    bool isHeld() const { return m_held; }

private:
    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace kx
