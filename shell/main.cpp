// The KELDRIX application: wiring only. Start-up runs in this order: one instance per
// user, the facade, the window with the splash; after its first frame the fonts, the tray
// menu, the local store, the splash's checks (its web request loads the TLS backend), the
// keyring's read and the root view's start-up task.

#include "api/client/TrustFile.h"
#include "api/client/URLSession.h"
#include "api/facade/APIManager.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/state/VPNAttemptState.h"
#include "app/store/StoreOpening.h"
#include "platform/async/Detach.h"
#include "platform/keychain/KeychainWorker.h"
#include "shell/DesktopPages.h"
#include "shell/MainApp.h"
#include "shell/MainWindow.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/device/DeviceID.h"
#include "vpn/manager/VPNManager.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

const char *const kBundleIdentifier = "net.ZORVENTIAL.KELDRIXforMac";

// The network session: the system's trust store, or only the certificates of the file
// KELDRIX_CA_FILE names (a development service). Either is loaded at the first request; a bad
// file is told now. Null after printing why on a bad file.
std::unique_ptr<kx::URLSession> makeSession()
{
    const QString caFile = qEnvironmentVariable("KELDRIX_CA_FILE");
    if (caFile.isEmpty())
        return std::make_unique<kx::URLSession>();
    if (const QString refusal = kx::TrustFile::refusal(caFile); !refusal.isEmpty()) {
        std::fprintf(stderr, "KELDRIX: KELDRIX_CA_FILE %s\n", qUtf8Printable(refusal));
        return nullptr;
    }
    return std::make_unique<kx::URLSession>(kx::TrustFile::configuration(caFile));
}

// The window once the facade is ready; the application may be gone meanwhile.
QCoro::Task<void> start(QPointer<kx::MainApp> app)
{
    co_await app->initialize();
    if (!app)
        co_return;
    app->launch();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KELDRIX"));
    QApplication::setApplicationVersion(QStringLiteral(KELDRIX_VERSION));
    QApplication::setOrganizationName(QStringLiteral("ZORVENTIAL"));
    QApplication::setDesktopFileName(QStringLiteral("KELDRIX"));
    // The window is hidden, not closed, while the tray is there; the window decides.
    QApplication::setQuitOnLastWindowClosed(false);
    kx::MainBundle::setIdentifier(QString::fromLatin1(kBundleIdentifier));
    // Where the device identifier is read from, as for the extension: the system's sysfs unless set.
    if (const QString sysfsRoot = qEnvironmentVariable("KELDRIX_SYSFS_ROOT"); !sysfsRoot.isEmpty())
        kx::setDeviceIDSysfsRoot(sysfsRoot);

    // Log-out and shut-down end the application as its exit entry does.
    kx::TerminationSignals termination;
    // The event loop ends itself: quit() first asks the windows to close, and the main window only hides
    // while the tray is there.
    QObject::connect(
        &termination, &kx::TerminationSignals::terminationRequested, &application, &kx::VPNAttemptState::requestQuit);

    kx::SingleInstance instance(QStringLiteral("KELDRIX"));
    switch (instance.claim()) {
    case kx::SingleInstance::Claim::handedOver:
        return 0;
    case kx::SingleInstance::Claim::notAnswering:
        std::fprintf(stderr, "KELDRIX: another KELDRIX is running but does not answer (%s); KELDRIX is not starting\n",
            qUtf8Printable(instance.errorString()));
        return 3;
    case kx::SingleInstance::Claim::failed:
        std::fprintf(stderr, "KELDRIX: the single-instance guard cannot be set up (%s); KELDRIX is not starting\n",
            qUtf8Printable(instance.errorString()));
        return 1;
    case kx::SingleInstance::Claim::run:
        break;
    }

    if (const auto base = kx::AppConstants::baseURL(); !base) {
        std::fprintf(stderr, "KELDRIX: %s\n", qUtf8Printable(base.error()));
        return 2;
    }
    std::unique_ptr<kx::URLSession> session = makeSession();
    if (!session)
        return 2;

    kx::openPagesWithTheDesktop();
    // The stores are made now and opened after the window's first frame (MainApp).
    kx::StoreOpening::shared().hold();
    kx::MainApp app(kx::AppManager::shared(), kx::APIManager::shared(), kx::VPNManager::shared(),
        kx::AppState::shared(), kx::VPNAttemptState::shared(), std::make_shared<kx::KeyChainRepositoryImpl>(),
        *session);
    QObject::connect(&instance, &kx::SingleInstance::activationRequested, &app, &kx::MainApp::showWindow);

    QTimer::singleShot(0, &app, [&app] { kx::detach(&app, start(&app), "start-up"); });
    const int code = application.exec();
    // Quit while connecting: the attempt ends without a word and the VPN it may have started is stopped,
    // before the screens go. A tunnel host that does not answer is not waited for beyond the quit's bound;
    // the process then ends as below, with the stop still under way.
    bool attemptEnded = true;
    if (kx::VPNAttemptState *attempts = kx::VPNAttemptState::existing())
        attemptEnded = attempts->finishQuit();
    // Keychain work still running reads the application's name and bundle identifier, which go with the
    // application object and the static data: it ends first (a token write among it lands). A request stuck
    // in the Secret Service is not waited for; the process then ends without running the destructors that
    // request could run into once it returns.
    if (!kx::keychain::KeychainWorker::shared().waitForDone(kx::keychain::KeychainWorker::shutdownWait)
        || !attemptEnded) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
