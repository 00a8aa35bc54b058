#pragma once

#include "platform/hostlink/PlatformError.h"
#include "platform/keychain/KeychainStatus.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

namespace kx::keychain {

/// Error domain of keychain failures raised as PlatformError; the code is a KeychainStatus.
inline const QString KeychainErrorDomain = QStringLiteral("KXKeychainErrorDomain");

/// Runs keychain requests on a thread of their own, one after another, so that a Secret Service that is
/// slow or never answers cannot block the event loop. Each request is awaited for at most timeout(); past
/// that the await fails with a keychain time-out (the request itself runs on and its result is dropped, and
/// requests queued behind it wait their turn).
class KeychainWorker {
public:
    static constexpr std::chrono::milliseconds defaultTimeout { 10000 };

    static KeychainWorker &shared();

    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    /// The error a request that did not answer in time fails with.
    static PlatformError timedOut();

    /// Queues `job` on the keychain thread without waiting for it; its exceptions are dropped.
    void submit(std::function<void()> job);

    /// Runs `job` on the keychain thread and returns its result or rethrows its exception.
    template <typename T> QCoro::Task<T> run(std::function<T()> job);

private:
    KeychainWorker();
    /// Called first in every job: gives the keychain thread a GLib main context of its own.
    static void enterKeychainThread();

    QThreadPool m_pool;
    std::chrono::milliseconds m_timeout = defaultTimeout;
};

template <typename T> QCoro::Task<T> KeychainWorker::run(std::function<T()> job)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    m_pool.start([promise, job = std::move(job)] {
        enterKeychainThread();
        try {
            if constexpr (std::is_void_v<T>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            promise->setException(std::current_exception());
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
        if (!finished)
            throw timedOut();
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished(); // rethrows the job's exception
    else
        co_return future.result();
}

} // namespace kx::keychain
