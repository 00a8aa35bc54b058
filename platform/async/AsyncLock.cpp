/*
 * Acquiring takes the lock at once when it is free and otherwise queues the coroutine. unlock
 * either frees the lock or passes it to the oldest waiter through a queued call.
 */
#include "platform/async/AsyncLock.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kx {

bool AsyncLock::Acquire::await_ready() const noexcept
{
    if (m_lock.m_held)
        return false;
    m_lock.m_held = true;
    return true;
}

void AsyncLock::Acquire::await_suspend(std::coroutine_handle<> handle)
{
    m_lock.m_waiters.push_back(handle);
}

void AsyncLock::unlock()
{
    if (m_waiters.empty()) {
        m_held = false;
        return;
    }
    // Handed straight to the next waiter: the lock stays held.
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace kx
