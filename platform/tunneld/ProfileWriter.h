#pragma once

#include "platform/async/Latch.h"

#include <QByteArray>
#include <QCoroTask>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <type_traits>

class QThread;

namespace kx::tunneld {

/// The tunnel host's one thread for its profile files. Both profile stores
/// check and reserve a save or removal on the event loop and hand only the
/// part that touches the disk (the write, its fsync, the rename, the unlink)
/// to this thread, so a slow disk holds back the requests that write and
/// never the event loop.
///
/// Each user has a queue, by the owner of the file rather than the caller
/// (root may save a member's profile), and the thread takes the queues in
/// turn, one write each: a user's flood of saves delays another user's save
/// by at most one write per turn. One user's writes run in the order they
/// were queued, so a removal queued behind a save of the same file lands
/// after it.
class ProfileWriter {
public:
    /// How long the host's stop waits for the write in progress and the queued ones.
    static constexpr std::chrono::milliseconds stopWait { 5000 };

    ProfileWriter();
    /// Finishes as finish(stopWait) does, unless finished already.
    ~ProfileWriter();
    ProfileWriter(const ProfileWriter &) = delete;
    ProfileWriter &operator=(const ProfileWriter &) = delete;

    /// Runs `write` on the writer's thread in `owner`'s turn and returns its
    /// result, or rethrows its exception, once it has returned. `write` must
    /// touch nothing but what it holds. Called on the event loop's thread,
    /// which it resumes on. Hand it a named callable, never a lambda written
    /// inside the co_await (GCC 12 destroys such a temporary twice).
    template <typename F> QCoro::Task<std::invoke_result_t<F>> run(uid_t owner, F write);

    /// Makes a rename or unlink done in `directory` durable, as far as the
    /// disk allows: a write answered as done must survive a crash. Called
    /// by the writes, on the writer's thread.
    static void syncDirectory(const QByteArray &directory);

    /// Runs the write in progress and the queued ones for at most `bound`
    /// and ends the thread. Writes not begun by then are dropped (their
    /// callers fail, should an event loop still run) and a write that does
    /// not return is let go with its thread, never waited for. True when
    /// every queued write ran. Queuing after this fails.
    bool finish(std::chrono::milliseconds bound);

private:
    struct Job {
        /// Runs on the writer's thread.
        std::function<void()> write;
        /// Tells the caller its write was dropped; runs on the event loop's thread.
        std::function<void()> drop;
    };
    /// Shared with the thread, which a stuck write may keep past the writer.
    struct Queues {
        std::mutex mutex;
        std::condition_variable wake;
        std::map<uid_t, std::deque<Job>> byOwner;
        /// Owners with writes queued, in the order their turns come.
        std::deque<uid_t> turns;
        /// No more writes come: the thread ends once the queues are empty.
        bool finishing = false;
    };

    template <typename T> struct Outcome {
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
        std::exception_ptr error;
        /// Opened on the event loop's thread once the write has returned.
        Latch done;
    };

    void post(uid_t owner, Job job);
    /// The failure of a write dropped at finish().
    static std::exception_ptr dropped();
    static void work(const std::shared_ptr<Queues> &queues);

    std::shared_ptr<Queues> m_queues = std::make_shared<Queues>();
    QThread *m_thread = nullptr;
};

template <typename F> QCoro::Task<std::invoke_result_t<F>> ProfileWriter::run(uid_t owner, F write)
{
    using T = std::invoke_result_t<F>;
    // The coroutine and the job share the outcome: whichever ends last frees it, on the event loop's thread.
    auto outcome = std::make_shared<Outcome<T>>();
    auto job = [outcome, write = std::move(write)]() mutable {
        try {
            if constexpr (std::is_void_v<T>)
                write();
            else
                outcome->value = write();
        } catch (...) {
            outcome->error = std::current_exception();
        }
        Latch *done = &outcome->done;
        QMetaObject::invokeMethod(
            done, [outcome = std::move(outcome)] { outcome->done.open(); }, Qt::QueuedConnection);
    };
    Job queued;
    queued.write = std::move(job);
    queued.drop = [outcome] {
        outcome->error = dropped();
        outcome->done.open();
    };
    post(owner, std::move(queued));
    co_await outcome->done.wait();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome->value);
}

} // namespace kx::tunneld
