#include "platform/keychain/KeychainThreadCheck.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace kx::keychain {

namespace {
std::atomic<bool> g_enforced = false;
}

void enforceOffGuiThread()
{
    g_enforced = true;
}

void checkOffGuiThread(const char *request)
{
#ifdef KELDRIX_THREAD_CHECKS
    // By name: this layer links no GUI module, and only a GUI application has a window to freeze.
    const QCoreApplication *application = QCoreApplication::instance();
    if (g_enforced && application && application->inherits("QGuiApplication")
        && QThread::currentThread() == application->thread())
        qFatal("keychain: the Secret Service request %s was made on the GUI thread; run it on KeychainWorker", request);
#else
    Q_UNUSED(request);
#endif
}

bool threadChecksEnabled()
{
#ifdef KELDRIX_THREAD_CHECKS
    return true;
#else
    return false;
#endif
}

} // namespace kx::keychain
