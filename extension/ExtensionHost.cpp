#include "extension/ExtensionHost.h"

#include "platform/async/Detach.h"
#include "platform/hostlink/ProviderLink.h"
#include "platform/netsettings/NetworkSettingsError.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kx {

namespace {

int g_signalPipe[2] = { -1, -1 };

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

ExtensionHost::ExtensionHost(QObject *parent)
    : QObject(parent)
{
    watchTerminationSignals();
}

ExtensionHost::~ExtensionHost()
{
    m_provider.reset();
    m_applier.revert();
}

void ExtensionHost::watchTerminationSignals()
{
    // SIGTERM from the host (a stop that took too long) still takes our
    // routes and DNS off before the process goes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] { exitProcess(0); });
    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void ExtensionHost::attach(std::unique_ptr<Provider> provider)
{
    m_provider = std::move(provider);
    m_link = hostlink::ProviderLink::fromEnvironment(*this, this);
    connect(m_link, &hostlink::ProviderLink::hostDisconnected, this, [this] { exitProcess(0); });
}

QCoro::Task<void> ExtensionHost::startTunnel(const hostlink::ProviderStart &start)
{
    m_start = start;
    m_provider->setProfileOwner(start.ownerUid, start.ownerGid);
    if (!start.webAPICAFile.isEmpty()) {
        // The host's configuration names the one CA to trust for this web API;
        // the web-API session is made after this, from the default configuration.
        const auto certificates = QSslCertificate::fromPath(start.webAPICAFile, QSsl::Pem);
        if (certificates.isEmpty())
            throw PlatformError(hostlink::ProviderError::domain, hostlink::ProviderError::startFailed,
                QStringLiteral("the web API's CA file cannot be read"));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    co_await m_provider->startTunnel(start.options);
}

void ExtensionHost::stopTunnel(int reason, std::function<void()> completion)
{
    m_provider->stopTunnel(reason, std::move(completion));
}

void ExtensionHost::handleAppMessage(
    const QByteArray &message, std::function<void(std::optional<QByteArray>)> completion)
{
    m_provider->handleAppMessage(message, std::move(completion));
}

void ExtensionHost::sleep(std::function<void()> completion)
{
    m_provider->sleep(std::move(completion));
}

void ExtensionHost::wake()
{
    m_provider->wake();
}

std::optional<QVariantMap> ExtensionHost::providerConfiguration() const
{
    if (!m_start || !m_start->profile.protocolConfiguration)
        return std::nullopt;
    return m_start->profile.protocolConfiguration->providerConfiguration;
}

std::optional<QString> ExtensionHost::serverAddress() const
{
    if (!m_start || !m_start->profile.protocolConfiguration
        || m_start->profile.protocolConfiguration->serverAddress.isEmpty())
        return std::nullopt;
    return m_start->profile.protocolConfiguration->serverAddress;
}

void ExtensionHost::setTunnelNetworkSettings(
    std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion)
{
    // Detached: the completion reports the outcome; the task frees itself.
    detach(this, reportSettings(std::move(settings), std::move(completion)), "network settings report");
}

QCoro::Task<void> ExtensionHost::reportSettings(
    std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion)
{
    std::optional<QString> error;
    std::optional<QJsonObject> record;
    try {
        if (settings) {
            // The host records each change before it is made, and undoes it should this process die.
            co_await m_applier.apply(
                *settings, [this](hostlink::NetworkChange change) { return recordNetworkChange(std::move(change)); });
            record = settings->toJson();
        } else {
            m_applier.revert();
        }
    } catch (const NetworkSettingsError &failure) {
        error = failure.message();
    }
    if (!error && m_link && m_link->isConnected()) {
        try {
            co_await m_link->setTunnelNetworkSettings(record);
        } catch (const PlatformError &failure) {
            error = failure.message();
        }
    }
    if (completion)
        completion(error);
}

QCoro::Task<void> ExtensionHost::recordNetworkChange(hostlink::NetworkChange change)
{
    if (!m_link || !m_link->isConnected())
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("no host to record the change"));
    co_await m_link->recordNetworkChange(std::move(change));
}

void ExtensionHost::setReasserting(bool reasserting)
{
    if (m_link)
        m_link->setReasserting(reasserting);
}

bool ExtensionHost::reasserting() const
{
    return m_link && m_link->reasserting();
}

void ExtensionHost::cancelTunnelWithError(const std::optional<TunnelError> &error)
{
    if (!m_link)
        return;
    if (error)
        m_link->cancelTunnelWithError(PlatformError(error->domain, error->code, error->message));
    else
        m_link->cancelTunnelWithError(std::nullopt);
}

void ExtensionHost::readPacketObjects(std::function<void(QList<QByteArray>, QList<int>)>)
{
    // openvpn owns the tunnel device: no packet ever arrives through here.
}

void ExtensionHost::writePacketObjects(const QList<QByteArray> &, const QList<int> &)
{
    // openvpn owns the tunnel device: there is nowhere to write packets to.
}

void ExtensionHost::exitProcess(int status)
{
    m_applier.revert();
    // Replies written just before (a "kill" message, a stop) are still in the
    // link's buffer: hand them to the kernel before the process goes.
    if (m_link) {
        for (auto *socket : m_link->findChildren<QLocalSocket *>()) {
            socket->flush();
            socket->waitForBytesWritten(500);
        }
    }
    ::_exit(status);
}

} // namespace kx
