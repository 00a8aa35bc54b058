#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <type_traits>

namespace kx {

/// Runs keychain work off the event loop, one call after another on one
/// thread of its own, so a slow or silent Secret Service never freezes the
/// window and writes land in the order they were asked for.
class KeychainWorker {
public:
    KeychainWorker();
    ~KeychainWorker();
    KeychainWorker(const KeychainWorker &) = delete;
    KeychainWorker &operator=(const KeychainWorker &) = delete;
    static KeychainWorker &shared();

    /// Runs `work` on the worker thread; the task ends with its result or its exception.
    /// Hand it a named callable, never a lambda written inside the co_await: GCC 12 destroys
    /// such a temporary twice.
    template <typename F> QCoro::Task<std::invoke_result_t<F>> run(F work)
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        m_pool->start([promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    work();
                else
                    promise->addResult(work());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        if constexpr (std::is_void_v<R>)
            co_await future;
        else
            co_return co_await future;
    }

    /// Queues `work` and returns at once; its outcome is not reported.
    void post(std::function<void()> work);

    /// Waits until every queued call has run.
    void waitForDone();

    /// How long going away waits for calls still queued.
    static constexpr int shutdownWaitMs = 3000;

private:
    /// Let go of, not deleted, when a call does not end in time: a silent keychain must not
    /// hold up the end of the process.
    QThreadPool *m_pool;
};

} // namespace kx
