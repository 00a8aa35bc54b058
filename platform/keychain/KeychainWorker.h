#pragma once

#include "platform/hostlink/PlatformError.h"
#include "platform/keychain/KeychainStatus.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

namespace kx::keychain {

/// Error domain of keychain failures raised as PlatformError; the code is a KeychainStatus.
inline const QString KeychainErrorDomain = QStringLiteral("KXKeychainErrorDomain");

/// Runs keychain requests on a thread of their own, one after another, so that a Secret Service that is
/// slow or never answers cannot block the event loop, and writes land in the order they were asked for.
/// Each request is awaited for at most timeout(). Past that the await fails with a keychain time-out and
/// the keyring counts as not answering for the rest of the run: the thread may stay stuck in libsecret
/// for good, so later requests fail at once with the same error instead of queueing behind it, and
/// requests queued before are dropped should the stuck one return after all (a write landing then
/// could undo what the run did meanwhile, a logout among it).
class KeychainWorker {
public:
    static constexpr std::chrono::milliseconds defaultTimeout { 10000 };
    /// How long going away waits for requests still queued.
    static constexpr std::chrono::milliseconds shutdownWait { 3000 };

    KeychainWorker();
    /// Waits at most shutdownWait; a thread still inside the keychain then is let go, never waited for.
    ~KeychainWorker();
    KeychainWorker(const KeychainWorker &) = delete;
    KeychainWorker &operator=(const KeychainWorker &) = delete;

    /// The process's worker; never destroyed, so a request stuck in the Secret Service cannot hold up
    /// the end of the process.
    static KeychainWorker &shared();

    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    /// True once a request did not answer in time.
    bool isNotAnswering() const { return *m_notAnswering; }
    /// Tests begin each case with a keyring that answers.
    void resetNotAnswering() { *m_notAnswering = false; }

    /// The error a request that did not answer in time, and every request after it, fails with.
    static PlatformError timedOut();

    /// Queues `job` without waiting for it; its exceptions are logged. False, and nothing queued,
    /// when the keyring is not answering.
    bool submit(std::function<void()> job);

    /// Runs `job` on the keychain thread and returns its result or rethrows its exception. Hand it a
    /// named callable, never a lambda written inside the co_await: GCC 12 destroys such a temporary twice.
    template <typename F> QCoro::Task<std::invoke_result_t<F>> run(F job);

    /// Waits until every queued request has run.
    void waitForDone();
    /// The same for at most `bound`; false when a request is still running then.
    bool waitForDone(std::chrono::milliseconds bound);

private:
    /// Makes the keychain thread's own GLib main context its thread-default one while a job runs. It is
    /// given back at the job's end: the thread may end (a pool that is waited for lets its threads go), and
    /// Qt's dispatcher of that thread then takes its own context off the stack.
    class ThreadContext {
    public:
        ThreadContext();
        ~ThreadContext();
        ThreadContext(const ThreadContext &) = delete;
        ThreadContext &operator=(const ThreadContext &) = delete;
    };

    /// Let go of, not deleted, when a request does not end in time at going away.
    QThreadPool *m_pool;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    /// Shared with the queued jobs, which may outlive a worker that let its thread go.
    std::shared_ptr<std::atomic<bool>> m_notAnswering = std::make_shared<std::atomic<bool>>(false);
};

template <typename F> QCoro::Task<std::invoke_result_t<F>> KeychainWorker::run(F job)
{
    using T = std::invoke_result_t<F>;
    if (*m_notAnswering)
        throw timedOut();
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    m_pool->start([promise, job = std::move(job), notAnswering = m_notAnswering]() mutable {
        {
            const ThreadContext context;
            try {
                if (*notAnswering)
                    throw timedOut();
                if constexpr (std::is_void_v<T>)
                    job();
                else
                    promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
        }
        promise->finish();
    });
    // The watcher resumes this coroutine from inside its own signal, so it must not be deleted on the way
    // out: it goes with the next turn of the event loop.
    std::unique_ptr<QFutureWatcher<T>, void (*)(QObject *)> watcher(
        new QFutureWatcher<T>(), [](QObject *object) { object->deleteLater(); });
    watcher->setFuture(future);
    if (!future.isFinished()) {
        const auto finished = co_await qCoro(watcher.get(), &QFutureWatcher<T>::finished, m_timeout);
        if (!finished) {
            *m_notAnswering = true;
            throw timedOut();
        }
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished(); // rethrows the job's exception
    else
        co_return future.result();
}

} // namespace kx::keychain
