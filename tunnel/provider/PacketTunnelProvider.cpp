/*
 * Implements the provider's system entry points (start, stop, application messages, sleep and
 * wake) together with its construction and teardown. startTunnel reads the provider configuration,
 * sets up the keychain and web API, and checks the stored loop status. It then marks the tunnel
 * reasserting, makes one web API call, pauses three seconds and runs the connect loop. The
 * destructor clears the shared m_alive flag first, and every coroutine checks its own copy after
 * each await, so work resumed during destruction touches nothing. A stored status of "stop" ends
 * the tunnel, both at start and at wake.
 */
#include "tunnel/provider/PacketTunnelProvider.h"

#include "api/facade/APIManager.h"
#include "api/models/app/AppVersionModel.h"
#include "platform/async/Clock.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/message/OpenVPNConnectStatus.h"
#include "tunnel/message/OpenVPNMessageRequest.h"

namespace kx {

namespace {

constexpr auto kStopStatus = "stop";
constexpr auto kIdleStatus = "idle";
/// The platform's stop reason for an application update, used at destruction.
constexpr int kStopReasonAppUpdate = 16;

} // namespace

PacketTunnelProvider::PacketTunnelProvider(PacketTunnelPlatform &platform, Options options, QObject *parent)
    : PacketTunnelProviderState(parent)
    , m_platform(platform)
    , m_options(std::move(options))
    , m_apiManager(APIManager::shared())
{
    // This is set before connectAttempt ever starts tracking.
    m_vpnReachability.ignoreInterface(m_options.adapter.deviceName);
}

PacketTunnelProvider::~PacketTunnelProvider()
{
    *m_alive = false;
    if (task)
        task->cancel();
    // What the stop entry point does, short of ending the process: a provider
    // going away must not take the process with it.
    log(QStringLiteral("🛑 stopTunnel = ") + QString::number(kStopReasonAppUpdate));
    m_vpnReachability.stopTracking();
    if (m_vpnAdapter)
        m_vpnAdapter->disconnect();
    // An empty completion is allowed here, as the platform interface permits.
    m_platform.setTunnelNetworkSettings(std::nullopt, {});
}

OpenVPNAdapter &PacketTunnelProvider::vpnAdapter()
{
    // The adapter is created lazily on first use. A stop or an application message that arrives
    // before any connect attempt therefore creates one.
    if (!m_vpnAdapter)
        m_vpnAdapter = std::make_unique<OpenVPNAdapter>(this, m_options.adapter);
    return *m_vpnAdapter;
}

void PacketTunnelProvider::cancelTunnelWithError(std::exception_ptr error)
{
    if (!error) {
        m_platform.cancelTunnelWithError(std::nullopt);
        return;
    }
    // The exception is rethrown to pick the error's form by type. Adapter errors keep their code
    // under OpenVPNAdapterErrorDomain; other std::exception types get domain PacketTunnel and code
    // 0.
    try {
        std::rethrow_exception(error);
    } catch (const OpenVPNAdapterError &failure) {
        m_platform.cancelTunnelWithError(
            TunnelError { QStringLiteral("OpenVPNAdapterErrorDomain"), int(failure.code()), failure.message() });
    } catch (const std::exception &failure) {
        m_platform.cancelTunnelWithError(
            TunnelError { QStringLiteral("PacketTunnel"), 0, QString::fromUtf8(failure.what()) });
    }
}

void PacketTunnelProvider::endProcess(int status)
{
    m_platform.exitProcess(status);
}

std::optional<ProviderConfig> PacketTunnelProvider::setProviderConfig()
{
    // ProviderConfig's messages are routed into the provider log.
    return ProviderConfig::read(
        m_platform.providerConfiguration(), m_platform.serverAddress(), [this](const QString &line) { log(line); });
}

QCoro::Task<void> PacketTunnelProvider::startTunnel(QVariantMap)
{
    // Cleared so that a status request answers nothing until the idle status below is set.
    status.reset();
    const auto configuration = setProviderConfig();
    if (!configuration) {
        m_platform.cancelTunnelWithError(std::nullopt);
        co_return;
    }
    config = configuration;
    // The keychain must be initialized before getStatus reads the previous loop status.
    keychain.initialize(configuration->appName, QStringLiteral("group.") + appGroupBaseIdentifier(),
        configuration->cryptionKey, configuration->isDebugMode);
    initializeAPI();

    const std::optional<QString> previous = keychain.getStatus();
    log(QStringLiteral("OpenVPN Prev Connect Loop Status: ") + previous.value_or(QString()));
    // A stored stop status ends the tunnel without running the loop. Otherwise the stored status
    // becomes idle before the loop starts.
    if (previous == QLatin1String(kStopStatus)) {
        m_platform.cancelTunnelWithError(std::nullopt);
        co_return;
    }
    keychain.setStatus(QLatin1String(kIdleStatus));
    // Reasserting stays true until the loop returns or handleEvent reports connected.
    m_platform.setReasserting(true);
    status = OpenVPNMessageResponse::idle();

    // This copy outlives the provider, so it can still be read after destruction.
    const Alive alive = m_alive;
    // The answer is not used: the call proves the web API and the session work.
    co_await m_apiManager.requestAppVersion(APIVersion::v1);
    if (!*alive)
        co_return;
    try {
        // A cancelled sleep throws CancellationError, and the alive check that follows decides
        // whether to go on.
        co_await Clock::shared().sleep(std::chrono::seconds(3));
    } catch (const CancellationError &) {
        // A cancelled pause only shortens the wait.
    }
    if (!*alive)
        co_return;
    co_await startConnectLoop();
    if (!*alive)
        co_return;
    m_platform.setReasserting(false);
}

void PacketTunnelProvider::stopTunnel(int reason, std::function<void()> completionHandler)
{
    log(QStringLiteral("🛑 stopTunnel = ") + QString::number(reason));
    // A status request after stop reports disconnected.
    status = OpenVPNMessageResponse::disconnected();
    // Not called here: handleEvent calls it once, when the adapter reports disconnected.
    stopHandler = std::move(completionHandler);
    if (m_vpnReachability.isTracking())
        m_vpnReachability.stopTracking();
    vpnAdapter().disconnect();
    m_platform.setTunnelNetworkSettings(std::nullopt, {});
    // The process exits right after disconnect; the platform lets pending replies go out first.
    endProcess(0);
}

void PacketTunnelProvider::handleAppMessage(
    const QByteArray &message, std::function<void(std::optional<QByteArray>)> completionHandler)
{
    // Captured by reference, which is fine because it is used only before this function returns. A
    // null handler is ignored.
    auto reply = [&](std::optional<QByteArray> data) {
        if (completionHandler)
            completionHandler(std::move(data));
    };
    const auto request = OpenVPNMessageRequest::fromJson(message);
    if (!request) {
        log(QStringLiteral("handleAppMessage parsing error"));
        reply(std::nullopt);
        return;
    }
    log(QStringLiteral("handleAppMessage: ") + request->rawValue());
    switch (*request) {
    case OpenVPNMessageRequest::status:
        // There is no reply data before startTunnel has set a status.
        reply(status ? std::optional<QByteArray>(status->toJson()) : std::nullopt);
        return;
    case OpenVPNMessageRequest::resume:
        vpnAdapter().resume();
        reply(std::nullopt);
        return;
    case OpenVPNMessageRequest::pause:
        vpnAdapter().pause(QStringLiteral("App Request to Pause"));
        reply(std::nullopt);
        return;
    case OpenVPNMessageRequest::connectInfo:
        reply(connectInfo ? std::optional<QByteArray>(OpenVPNMessageResponse::connectInfo(*connectInfo).toJson())
                          : std::nullopt);
        return;
    // The reply is sent before the process ends.
    case OpenVPNMessageRequest::kill:
        vpnAdapter().disconnect();
        reply(std::nullopt);
        endProcess(0);
        return;
    }
}

void PacketTunnelProvider::sleep(std::function<void()> completionHandler)
{
    log(QStringLiteral("sleep"));
    if (completionHandler)
        completionHandler();
}

void PacketTunnelProvider::wake()
{
    log(QStringLiteral("wake"));
    // This local hides the member status, which is left unchanged.
    const std::optional<QString> status = keychain.getStatus();
    log(QStringLiteral("OpenVPN Connect Loop Status: ") + status.value_or(QString()));
    if (status == QLatin1String(kStopStatus))
        m_platform.cancelTunnelWithError(std::nullopt);
}

} // namespace kx
