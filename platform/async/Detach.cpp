/*
 * Keeps the process-wide list of running detached tasks, a doubly linked list guarded by a mutex,
 * and logs exceptions that escape those tasks. Each RunningTask links itself at the newest end
 * when built and unlinks when destroyed, so names read from the oldest end come out oldest first.
 */
#include "platform/async/Detach.h"

#include "platform/async/CancelToken.h"
#include "platform/async/ErrorText.h"

#include <mutex>

namespace kx {

Q_LOGGING_CATEGORY(lcAsync, "keldrix.platform.async")

namespace {

std::mutex g_runningMutex;
detail::RunningTask *g_oldest = nullptr;
detail::RunningTask *g_newest = nullptr;

} // namespace

QStringList runningDetachedTasks()
{
    const std::lock_guard lock(g_runningMutex);
    QStringList names;
    for (const auto *task = g_oldest; task; task = task->m_next)
        names.append(QString::fromUtf8(task->m_what));
    return names;
}

namespace detail {

RunningTask::RunningTask(const char *what)
    : m_what(what)
{
    const std::lock_guard lock(g_runningMutex);
    m_previous = g_newest;
    if (g_newest)
        g_newest->m_next = this;
    else
        g_oldest = this;
    g_newest = this;
}

RunningTask::~RunningTask()
{
    // A missing neighbour is replaced by the matching end pointer, so removing the only node sets
    // both g_oldest and g_newest to null.
    const std::lock_guard lock(g_runningMutex);
    (m_previous ? m_previous->m_next : g_oldest) = m_next;
    (m_next ? m_next->m_previous : g_newest) = m_previous;
}

void logEscapedException(const char *what, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        // Cancellation is only a debug line, not a warning.
        qCDebug(lcAsync, "%s: cancelled", what);
    } catch (...) {
        // Nobody awaits a detached task: the log is the only place its failure can go.
        qCWarning(lcAsync, "%s failed: %s", what, qUtf8Printable(describeError(error)));
    }
}

} // namespace detail

} // namespace kx
