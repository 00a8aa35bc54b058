#include "platform/keychain/KeychainWorker.h"

// GLib's headers use "signals" as an identifier.
#pragma push_macro("signals")
#undef signals
#include <glib.h>
#pragma pop_macro("signals")

namespace kx::keychain {

KeychainWorker::KeychainWorker()
{
    // One thread: libsecret's synchronous calls are made from one place, in order.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

KeychainWorker &KeychainWorker::shared()
{
    // Never destroyed: a request stuck in the Secret Service must not hold up the end of the process.
    static auto *worker = new KeychainWorker();
    return *worker;
}

void KeychainWorker::enterKeychainThread()
{
    // libsecret and GDBus tie their sources and signal callbacks to the thread-default main context. Without
    // one of its own this thread would share the global default context, which the Qt event loop of the
    // main thread iterates, and callbacks of the keychain thread's objects would run there concurrently.
    static thread_local GMainContext *context = [] {
        GMainContext *own = g_main_context_new();
        g_main_context_push_thread_default(own);
        return own;
    }();
    Q_UNUSED(context);
}

void KeychainWorker::submit(std::function<void()> job)
{
    m_pool.start([job = std::move(job)] {
        enterKeychainThread();
        try {
            job();
        } catch (...) {
            // nobody waits for the outcome
        }
    });
}

PlatformError KeychainWorker::timedOut()
{
    return PlatformError(KeychainErrorDomain, statusNumber(KeychainStatus::TimedOut),
        QStringLiteral("The keychain (Secret Service) did not answer in time. Unlock or restart the keyring "
                       "(for example gnome-keyring) and try again."));
}

} // namespace kx::keychain
