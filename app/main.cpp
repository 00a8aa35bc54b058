// The KELDRIX application: wiring only. Start-up runs in this order: one instance per
// user, the facade with the stored refresh token and the fonts, the window and the tray
// menu, then the root view's start-up task.

#include "api/client/URLSession.h"
#include "api/facade/APIManager.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "shell/MainApp.h"
#include "shell/MainWindow.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/device/DeviceID.h"
#include "vpn/manager/VPNManager.h"

#include <QApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <cstdio>

namespace {

const char *const kBundleIdentifier = "net.ZORVENTIAL.KELDRIXforMac";

// The network session: the system's trust store, or only the certificates of the file
// KELDRIX_CA_FILE names (a development service). Null after printing why on a bad file.
std::unique_ptr<kx::URLSession> makeSession()
{
    const QString caFile = qEnvironmentVariable("KELDRIX_CA_FILE");
    if (caFile.isEmpty())
        return std::make_unique<kx::URLSession>();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        std::fprintf(stderr, "KELDRIX: KELDRIX_CA_FILE %s holds no PEM certificate\n", qUtf8Printable(caFile));
        return nullptr;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(certificates);
    return std::make_unique<kx::URLSession>(configuration);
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
        &termination, &kx::TerminationSignals::terminationRequested, &application, [] { QCoreApplication::exit(0); });

    kx::SingleInstance instance(QStringLiteral("KELDRIX"));
    if (!instance.claim())
        return 0;

    QString refusal;
    kx::AppConstants::baseURL(&refusal);
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "KELDRIX: %s\n", qUtf8Printable(refusal));
        return 2;
    }
    std::unique_ptr<kx::URLSession> session = makeSession();
    if (!session)
        return 2;

    kx::MainApp app(kx::AppManager::shared(), kx::APIManager::shared(), kx::VPNManager::shared(),
        kx::AppState::shared(), std::make_shared<kx::KeyChainRepositoryImpl>(), *session);
    QObject::connect(&instance, &kx::SingleInstance::activationRequested, &app, &kx::MainApp::showWindow);

    auto start = [&app]() -> QCoro::Task<void> {
        QPointer<kx::MainApp> guard(&app);
        co_await app.initialize();
        if (!guard)
            co_return;
        app.launch();
        co_await app.startupTask();
    };
    QTimer::singleShot(0, &app, [&start] { start(); });
    return application.exec();
}
