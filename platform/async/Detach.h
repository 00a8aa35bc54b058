#pragma once

#include "platform/async/AsyncLog.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <type_traits>
#include <utility>

namespace kx {

/// The names of the detached tasks that have not ended yet, oldest first.
QStringList runningDetachedTasks();

namespace detail {

/// Logs an exception that escaped a detached task: a cancellation as a debug
/// line (ending early is what cancelling asks for), anything else as a warning.
void logEscapedException(const char *what, std::exception_ptr error);

/// A detached task while it runs: a node of the process-wide list of running
/// detached tasks, kept in the task's own frame. Through the list a task that is
/// still waiting when the process ends stays known (by name, and to a leak
/// checker, which sees its frame as held rather than lost).
class RunningTask {
public:
    explicit RunningTask(const char *what);
    ~RunningTask();
    RunningTask(const RunningTask &) = delete;
    RunningTask &operator=(const RunningTask &) = delete;

private:
    friend QStringList kx::runningDetachedTasks();
    const char *m_what;
    RunningTask *m_previous = nullptr;
    RunningTask *m_next = nullptr;
};

template <typename T, typename Then>
QCoro::Task<void> runDetached(QPointer<QObject> guard, QCoro::Task<T> task, Then then, const char *what)
{
    const RunningTask running(what);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (guard)
                then();
        } else {
            T result = co_await std::move(task);
            if (guard)
                then(std::move(result));
        }
    } catch (...) {
        logEscapedException(what, std::current_exception());
    }
}

} // namespace detail

/// Runs `task` to its end with nobody awaiting it, and hands its result to
/// `then` only while `guard` is alive: a result that arrives after the guard
/// is gone is dropped. An exception that escapes the task is logged, never
/// lost. `what` names the task in that log line; it must outlive the task (a
/// string literal).
///
/// The task itself must still check its own object after every co_await (a
/// QPointer or a CancelToken) or own the state it touches: detach keeps the
/// continuation safe, not the task's body.
template <typename T, typename Then>
void detach(QObject *guard, QCoro::Task<T> task, Then then, const char *what = "detached task")
{
    // The wrapper task starts at once and frees itself when it ends.
    detail::runDetached(QPointer<QObject>(guard), std::move(task), std::move(then), what);
}

/// detach() for a task whose result nobody needs.
template <typename T> void detach(QObject *guard, QCoro::Task<T> task, const char *what = "detached task")
{
    detach(
        guard, std::move(task), [](auto &&...) {}, what);
}

} // namespace kx
