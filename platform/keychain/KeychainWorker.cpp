#include "platform/keychain/KeychainWorker.h"

#include <QLoggingCategory>

// GLib's headers use "signals" as an identifier.
#pragma push_macro("signals")
#undef signals
#include <glib.h>
#pragma pop_macro("signals")

namespace kx::keychain {

namespace {
Q_LOGGING_CATEGORY(lcKeychainWorker, "keldrix.platform.keychain")
}

KeychainWorker::KeychainWorker()
    : m_pool(new QThreadPool)
{
    // One thread: libsecret's synchronous calls are made from one place, in order.
    m_pool->setMaxThreadCount(1);
    // The thread stays: keychain calls come in bursts (start-up, each renewal).
    m_pool->setExpiryTimeout(-1);
}

KeychainWorker::~KeychainWorker()
{
    if (m_pool->waitForDone(int(shutdownWait.count())))
        delete m_pool;
    else
        qCWarning(lcKeychainWorker) << "keychain work still running at exit; left behind";
}

KeychainWorker &KeychainWorker::shared()
{
    static auto *worker = new KeychainWorker();
    return *worker;
}

namespace {

// libsecret and GDBus tie their sources and signal callbacks to the thread-default main context. Without
// one of its own the keychain thread would share the global default context, which the Qt event loop of
// the main thread iterates, and callbacks of the keychain thread's objects would run there concurrently.
GMainContext *keychainThreadContext()
{
    static thread_local GMainContext *context = g_main_context_new();
    return context;
}

} // namespace

KeychainWorker::ThreadContext::ThreadContext()
{
    g_main_context_push_thread_default(keychainThreadContext());
}

KeychainWorker::ThreadContext::~ThreadContext()
{
    g_main_context_pop_thread_default(keychainThreadContext());
}

bool KeychainWorker::submit(std::function<void()> job)
{
    // Queued behind a request that never returns, the job would never run either.
    if (*m_notAnswering)
        return false;
    m_pool->start([job = std::move(job), notAnswering = m_notAnswering] {
        const ThreadContext context;
        if (*notAnswering)
            return;
        try {
            job();
        } catch (const std::exception &error) {
            // Nobody waits for a submitted job: its failure can only be logged.
            qCWarning(lcKeychainWorker) << "keychain work failed:" << error.what();
        }
    });
    return true;
}

void KeychainWorker::waitForDone()
{
    m_pool->waitForDone();
}

bool KeychainWorker::waitForDone(std::chrono::milliseconds bound)
{
    return m_pool->waitForDone(int(bound.count()));
}

PlatformError KeychainWorker::timedOut()
{
    return PlatformError(KeychainErrorDomain, statusNumber(KeychainStatus::TimedOut),
        QStringLiteral("The keychain (Secret Service) did not answer in time. Unlock or restart the keyring "
                       "(for example gnome-keyring) and try again."));
}

} // namespace kx::keychain
