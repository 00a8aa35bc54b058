// PacketTunnelProvider as the OpenVPN adapter's user, delegate and packet flow.

#include "tunnel/message/OpenVPNConnectError.h"
#include "tunnel/provider/PacketTunnelProvider.h"

namespace kx {

namespace {

/// IPv4, the only family the provider labels packets with.
constexpr int kProtocolFamilyIPv4 = 2;

// Formats the error as "[<fatal key>: true|false, <message key>: <message>]".
QString describeUserInfo(const OpenVPNAdapterError &error)
{
    return QStringLiteral("[%1: %2, %3: %4]")
        .arg(QLatin1String(OpenVPNAdapterError::kFatalKey),
            error.isFatal() ? QStringLiteral("true") : QStringLiteral("false"),
            QLatin1String(OpenVPNAdapterError::kMessageKey), error.message());
}

} // namespace

// Throws when the profile is not valid Unicode or the adapter refuses the configuration.
// Credentials are provided only when the evaluation does not report autologin.
QCoro::Task<void> PacketTunnelProvider::configureAdapter(const ConnectModel &connectInfo)
{
    // Text that is not valid Unicode has no UTF-8 form.
    if (!connectInfo.cert.isValidUtf16())
        throw OpenVPNConnectError(OpenVPNConnectError::Kind::notFoundConnectInfo);
    const QByteArray profile = connectInfo.cert.toUtf8();
    OpenVPNConfiguration configuration;
    configuration.fileContent = profile;
    // accessPassword serves both as the private key password and as the credential password below.
    configuration.privateKeyPassword = connectInfo.accessPassword;
    // The connection timeout is taken from secAutoConnect, and is 0 when no provider configuration
    // is loaded.
    configuration.connectionTimeout = config ? int(config->secAutoConnect) : 0;
    configuration.autologinSessions = false;
    configuration.retryOnAuthFailed = false;
    configuration.disableClientCert = false;

    OpenVPNConfigurationEvaluation evaluation;
    try {
        evaluation = vpnAdapter().applyConfiguration(configuration);
    } catch (const OpenVPNAdapterError &error) {
        log(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - evaluation is error"));
        log(error.description());
        // The error is rethrown after logging, so that connectAttempt counts this as a failed
        // attempt.
        throw;
    }
    log(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - evaluation is success"));
    if (evaluation.autologin)
        co_return;

    try {
        vpnAdapter().provideCredentials({ connectInfo.accessID, connectInfo.accessPassword, false, false });
    } catch (const OpenVPNAdapterError &) {
        log(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - provide error"));
        throw;
    }
    log(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - provide try"));
}

QCoro::Task<void> PacketTunnelProvider::connectAttempt(const ConnectModel &connectInfo)
{
    log(QStringLiteral("🔄 연결 시도"));
    // Copied before the await, so it is checked against the provider's state afterwards.
    const Alive alive = m_alive;
    bool configured = true;
    try {
        co_await configureAdapter(connectInfo);
    } catch (const std::exception &) {
        // A refused configuration only counts as a failed attempt; the step machine decides what follows.
        configured = false;
    }
    if (!*alive)
        co_return;
    // The adapter is disconnected on failure, then the step machine is told the attempt failed.
    if (!configured) {
        vpnAdapter().disconnect();
        step.nextStep(false);
        co_return;
    }
    // A guard against the provider being destroyed while reachability tracking can still call
    // back.
    QPointer<PacketTunnelProvider> self(this);
    m_vpnReachability.startTracking([self](int status) {
        if (!self)
            return;
        // Each reachability change asks the adapter to reconnect after 3000 ms; the status value
        // itself is only logged.
        self->vpnAdapter().reconnect(std::chrono::milliseconds(3000));
        self->log(QStringLiteral("🔄 재연결 - ") + QString::number(status));
    });
    // The provider serves as its own packet flow. Success goes to the step machine as soon as
    // connect returns, not when the connected event arrives.
    vpnAdapter().connect(this);
    log(QStringLiteral("🔄 연결 완료"));
    step.nextStep(true);
}

void PacketTunnelProvider::configureTunnel(
    std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion)
{
    log(QStringLiteral("!!!!Set - ") + (settings ? settings->debugDescription() : QStringLiteral("nil")));
    if (settings) {
        // Any pushed IPv4 routes are replaced with the default route alone. IPv6 routes pass
        // through unchanged.
        if (settings->ipv4Settings)
            settings->ipv4Settings->includedRoutes = { IPv4Route::defaultRoute() };
        if (settings->dnsSettings)
            settings->dnsSettings->matchDomains = QStringList { QString() };
    }
    m_platform.setTunnelNetworkSettings(std::move(settings), std::move(completion));
}

void PacketTunnelProvider::handleEvent(int event, const std::optional<QString> &message)
{
    log(QStringLiteral("---------------------- handleEvent: ") + message.value_or(QString())
        + QStringLiteral(" ---------------------- "));
    switch (event) {
    case int(OpenVPNAdapterEvent::disconnected):
        reconnectCount = 0;
        // Only a stop in progress, meaning stopTunnel has stored a handler, stops tracking and
        // completes here.
        if (stopHandler) {
            if (m_vpnReachability.isTracking())
                m_vpnReachability.stopTracking();
            // exchange clears the handler before it runs, so it runs at most once even if it
            // re-enters.
            auto handler = std::exchange(stopHandler, nullptr);
            handler();
            log(QStringLiteral("---------------------- disconnected---------------------- "));
        }
        return;
    case int(OpenVPNAdapterEvent::connected):
        reconnectCount = 0;
        if (m_platform.reasserting())
            m_platform.setReasserting(false);
        cancelTask();
        return;
    case int(OpenVPNAdapterEvent::reconnecting):
        log(QStringLiteral("---------------------- reconnecting ") + QString::number(reconnectCount)
            + QStringLiteral(" ---------------------- "));
        // Each reconnect raises the count; the first one reports 1. A connected or disconnected
        // event sets it back to 0.
        m_platform.setReasserting(true);
        ++reconnectCount;
        status = OpenVPNMessageResponse::reassarting(reconnectCount);
        return;
    default:
        log(QStringLiteral("---------------------- HandleEvent: ") + QString::number(event)
            + QStringLiteral(" ---------------------- "));
        return;
    }
}

void PacketTunnelProvider::handleError(const OpenVPNAdapterError &error)
{
    log(QStringLiteral("🛑") + error.description());
    // Non-fatal errors are only logged.
    if (!error.isFatal())
        return;
    status = OpenVPNMessageResponse::error(OpenVPNConnectError::moduleError(error.message()));
    log(QStringLiteral("!!!!🛑") + describeUserInfo(error));
    // Goes through cancelTunnelWithError, so the system receives OpenVPNAdapterErrorDomain and the
    // error's code.
    cancelTunnelWithError(std::make_exception_ptr(error));
}

void PacketTunnelProvider::handleLog(const QString &line)
{
    log(line);
    // Only a line that is exactly AUTH_FAILED gets the extra log entry.
    if (line == QLatin1String("AUTH_FAILED"))
        log(QStringLiteral("🛑 계정정보 불일치"));
}

void PacketTunnelProvider::readPackets(std::function<void(QList<QByteArray>, QList<int>)> completion)
{
    m_platform.readPacketObjects([completion = std::move(completion)](QList<QByteArray> packets, QList<int>) {
        // The system's protocol list is discarded, and every packet is labelled IPv4. Three
        // packets give [2, 2, 2].
        const QList<int> families(packets.size(), kProtocolFamilyIPv4);
        completion(std::move(packets), families);
    });
}

bool PacketTunnelProvider::writePackets(const QList<QByteArray> &packets, const QList<int> &)
{
    // Outgoing packets are relabelled the same way. The result is true whatever the platform does
    // with them.
    m_platform.writePacketObjects(packets, QList<int>(packets.size(), kProtocolFamilyIPv4));
    return true;
}

} // namespace kx
