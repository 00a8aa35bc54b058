// Plays the application for one connect attempt: seals the refresh token with a fresh key, runs the attempt,
// prints every notice as one JSON line, stays connected until SIGINT/SIGTERM and then disconnects.
//
//   keldrix-connect-driver --base-url https://api.test --ca ca.pem --sub-id S1 --type ovpn --refresh-token T
//                          [--service-type static|dynamic] [--bundle-id ID] [--debug]
// Exit status: 0 connected and disconnected on a signal; 1 the attempt failed with a notice; 2 bad arguments;
// 3 the attempt ended without connecting and without a notice; 4 the disconnect on the signal failed.
#include "api/client/URLSession.h"
#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "platform/async/Detach.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/HostClient.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/device/DeviceID.h"
#include "vpn/connect/ConnectFailure.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/crypto/CryptionManager.h"
#include "vpn/manager/VPNManager.h"
#include "vpn/types/ConnectionNotification.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

using namespace kx;

namespace {

std::atomic<bool> g_stop { false };
void onSignal(int)
{
    g_stop = true;
}

void printLine(const QJsonObject &object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

QString argument(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString baseURL = argument(args, QStringLiteral("--base-url"));
    const QString caFile = argument(args, QStringLiteral("--ca"));
    const QString subID = argument(args, QStringLiteral("--sub-id"));
    // The kind by its web-API name ("ovpn", "ikev2") or its display name ("OpenVPN", "IKEv2"); nothing else.
    const QString typeName = argument(args, QStringLiteral("--type"), QStringLiteral("ovpn"));
    std::optional<VPNType> type = VPNType::fromRawValue(typeName);
    for (const VPNType::Value kind : VPNType::allCases()) {
        if (VPNType(kind).apiName() == typeName)
            type = VPNType(kind);
    }
    const QString refreshToken = argument(args, QStringLiteral("--refresh-token"));
    const QString serviceType = argument(args, QStringLiteral("--service-type"), QStringLiteral("static"));
    const QString bundleID
        = argument(args, QStringLiteral("--bundle-id"), QStringLiteral("net.ZORVENTIAL.KELDRIXforMac"));
    const bool debug = args.contains(QStringLiteral("--debug"));
    if (!type) {
        std::fprintf(stderr, "%s: unknown --type %s (ovpn or ikev2)\n", argv[0], qUtf8Printable(typeName));
        return 2;
    }
    if (baseURL.isEmpty() || caFile.isEmpty() || subID.isEmpty() || refreshToken.isEmpty()) {
        std::fprintf(
            stderr, "usage: %s --base-url URL --ca FILE --sub-id ID --type ovpn|ikev2 --refresh-token T\n", argv[0]);
        return 2;
    }

    // Where the device identifier is read from, as for the extension: the system's sysfs unless set.
    if (const QString sysfsRoot = qEnvironmentVariable("KELDRIX_SYSFS_ROOT"); !sysfsRoot.isEmpty())
        setDeviceIDSysfsRoot(sysfsRoot);

    if (MainBundle::identifier().isEmpty())
        MainBundle::setIdentifier(bundleID);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    URLSession session(tls);

    // A fresh key for this run, as the application makes one: the token file is sealed with it and the
    // extension gets it through the tunnel profile.
    const QByteArray key = CryptionManager::keyToData(CryptionManager::generateKey());
    const QString appName = QStringLiteral("KELDRIX");
    VPNManager &manager = VPNManager::shared();
    // As the application: the host makes this user's shared folder before the token file is written.
    try {
        QCoro::waitFor(hostlink::HostClient::shared().sharedDirectory(bundleID));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "no shared folder: %s\n", error.what());
        return 3;
    }
    manager.keychain().initialize(appName, QStringLiteral("group.") + bundleID, key, debug);
    manager.keychain().saveRefreshToken(refreshToken);
    APIManager::shared().initialize(
        baseURL, std::nullopt, refreshToken, session, OSPlatform::macOS, debug, manager.keychain());

    const OpenVPNConfig config({
        .vpnName = QString(),
        .connectInfo = std::nullopt,
        .appName = appName,
        .bundleID = bundleID,
        .baseURL = baseURL,
        .cryptionKey = key,
        .os = OSPlatform::macOS,
        .isSystemextension = true,
        .isAutoConnect = true,
        .secAutoConnect = 5,
        .isDebugMode = debug,
    });
    manager.configure({ .ikev2AutoConnect = false, .openVPNConfig = config, .isDebugMode = debug });

    ConnectVPN attempt;
    int exitCode = -1;
    bool connected = false;
    auto &center = NotificationCenter::shared();
    QObject observer;
    center.observe(ConnectionNotification::connectVPNStatus, &observer, [&](const Notification &n) {
        static const char *names[] = { "disconnecting", "disconnected", "connecting", "connected" };
        const auto status = ConnectionNotification::status(n);
        QJsonObject line { { "notice", "Connect_VPN_Status" }, { "status", status ? names[int(*status)] : "" } };
        if (n.userInfo.contains(ConnectionNotification::failurKey))
            line.insert("failur", n.userInfo.value(ConnectionNotification::failurKey).toString());
        if (n.userInfo.contains(ConnectionNotification::errorKey))
            line.insert(
                "error", n.userInfo.value(ConnectionNotification::errorKey).value<ConnectFailure>().description);
        printLine(line);
        if (status == ConnectVPNStatus::connected)
            connected = true;
        if (status == ConnectVPNStatus::disconnected)
            exitCode = 1;
    });
    center.observe(ConnectionNotification::completeVPN, &observer, [&](const Notification &n) {
        printLine({ { "notice", "Complete_VPN" }, { "success", ConnectionNotification::isSuccess(n) },
            { "publicIP", ConnectionNotification::publicIP(n) } });
    });
    center.observe(ConnectionNotification::listReset, &observer, [&](const Notification &) {
        printLine({ { "notice", "List_Reset" } });
    });

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    ServiceModel service;
    service.subID = subID;
    service.serviceType
        = serviceType == QStringLiteral("dynamic") ? VPNServiceType::dynamicVPN : VPNServiceType::staticVPN;
    bool started = false;
    QTimer::singleShot(0, &app, [&] {
        attempt.connect(*type, subID, service, key);
        started = true;
    });

    bool disconnecting = false;
    // Lives as long as main: the coroutine keeps referring to this closure's captures while it waits.
    auto disconnectAndExit = [&]() -> QCoro::Task<void> {
        try {
            co_await manager.disconnect();
        } catch (const std::exception &error) {
            // The run ends either way: a caller waiting for the exit learns that the tunnel may be left.
            std::fprintf(stderr, "disconnect failed: %s\n", error.what());
            app.exit(4);
            co_return;
        }
        printLine({ { "notice", "disconnected" } });
        app.exit(connected ? 0 : 1);
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (disconnecting)
            return;
        if (g_stop) {
            disconnecting = true;
            attempt.cancel();
            detach(&app, disconnectAndExit(), "disconnect and exit");
            return;
        }
        // An attempt over without success ends the run, whether or not it said why (a cancelled attempt
        // posts nothing).
        if (started && !attempt.isRunning() && !connected)
            app.exit(exitCode == 1 ? 1 : 3);
    });
    poll.start(100);
    return app.exec();
}
