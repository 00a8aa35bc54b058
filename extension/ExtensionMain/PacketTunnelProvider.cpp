/*
 * Runs an OpenVPN adapter on top of a PacketTunnelPlatform. startTunnel reads the provider
 * configuration, reports fixed network settings, configures the adapter, gives credentials when
 * needed, starts reachability tracking and connects. The start completion waits in m_startHandler
 * until handleEvent sees a connected event or handleError sees a fatal error. stopTunnel likewise
 * parks its completion in m_stopHandler until a disconnected event. Packets and settings pass
 * straight through to the platform, with every packet tagged as IPv4.
 */
#include "extension/ExtensionMain/PacketTunnelProvider.h"

#include "platform/async/Latch.h"
#include "tunnel/config/ProviderConfig.h"

#include <QLoggingCategory>
#include <stdexcept>

namespace kx::ExtensionMain {

namespace {

Q_LOGGING_CATEGORY(lcSample, "com.yuvo.vpnexample.PacketTunnel.OpenVPN")

const QString kDomain = QStringLiteral("ExtensionMain.PacketTunnelProvider");
// The protocol family given to every packet in readPackets and writePackets, whatever the packet
// holds.
constexpr int kProtocolFamilyIPv4 = 2;
// The only reachability status that makes the provider reconnect; every other status is ignored.
constexpr int kReachableNotCellular = 1;

/// Thrown by startTunnelAndWait when the start fails.
class StartError : public std::runtime_error {
public:
    // Carries only the message; the domain and code of the TunnelError are not kept.
    explicit StartError(const TunnelError &error)
        : std::runtime_error(error.message.toStdString())
    { }
};

} // namespace

PacketTunnelProvider::PacketTunnelProvider(
    PacketTunnelPlatform &platform, OpenVPNAdapter::Options adapterOptions, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_adapterOptions(std::move(adapterOptions))
{
    // Reachability tracking is told to leave out the tunnel's own device.
    m_vpnReachability.ignoreInterface(m_adapterOptions.deviceName);
}

PacketTunnelProvider::~PacketTunnelProvider()
{
    // A start still waiting for the connected event ends with an error, not never.
    if (m_startHandler)
        std::exchange(m_startHandler, nullptr)(TunnelError { kDomain, 3, QStringLiteral("the provider went away") });
    m_vpnReachability.stopTracking();
    // Only an adapter that already exists is disconnected; going through vpnAdapter() here would
    // create one.
    if (m_vpnAdapter)
        m_vpnAdapter->disconnect();
}

// Creates the adapter on first use, from this object and the stored options, then returns that
// same adapter on every later call.
OpenVPNAdapter &PacketTunnelProvider::vpnAdapter()
{
    if (!m_vpnAdapter)
        m_vpnAdapter = std::make_unique<OpenVPNAdapter>(this, m_adapterOptions);
    return *m_vpnAdapter;
}

// Lines are dropped until a start finds a bool debug flag set to true in the configuration.
void PacketTunnelProvider::debug(const QString &line) const
{
    if (m_isDebugMode)
        always(line);
}

// Writes every line at critical level, whatever m_isDebugMode says.
void PacketTunnelProvider::always(const QString &line) const
{
    qCCritical(lcSample, "%s", qUtf8Printable(line));
}

NetworkSettings PacketTunnelProvider::fixedSettings(const QString &serverAddress, const QString &interfaceName)
{
    NetworkSettings settings;
    settings.tunnelRemoteAddress = serverAddress;
    settings.interfaceName = interfaceName;
    settings.ipv4Settings = IPv4Settings { .addresses = { QStringLiteral("10.8.0.2") },
        .subnetMasks = { QStringLiteral("255.255.255.0") },
        .includedRoutes = { IPv4Route::defaultRoute() },
        .excludedRoutes = {} };
    settings.dnsSettings
        = DNSSettings { .servers = { serverAddress }, .searchDomains = {}, .matchDomains = QStringList { QString() } };
    settings.mtu = 1500;
    return settings;
}

void PacketTunnelProvider::startTunnel(const QVariantMap &, StartCompletion completionHandler)
{
    const auto configuration = m_platform.providerConfiguration();
    // A missing configuration fails the start with code 1, calling the handler synchronously.
    if (!configuration) {
        completionHandler(TunnelError { kDomain, 1, QStringLiteral("the provider configuration is missing") });
        return;
    }
    const QVariant debugMode = configuration->value(ProviderConfig::isDebugModeKey);
    // Only a real bool changes debug mode; any other type keeps the previous value.
    if (debugMode.metaType() == QMetaType::fromType<bool>())
        m_isDebugMode = debugMode.toBool();
    const QVariant seconds = configuration->value(ProviderConfig::secAutoConnectKey);
    const int seconds_type = seconds.metaType().id();
    // Any of the four integer types is accepted; the value is read through toLongLong and narrowed
    // to int. A string "30" leaves m_secAutoConnect as it was.
    if (seconds_type == QMetaType::Int || seconds_type == QMetaType::LongLong || seconds_type == QMetaType::UInt
        || seconds_type == QMetaType::ULongLong) {
        debug(QStringLiteral("!!!!ㅋㅋㅋㅋㅋㅋ IS AUTO CONNECT Seconde: %1").arg(seconds.toLongLong()));
        m_secAutoConnect = int(seconds.toLongLong());
    }
    const auto server = m_platform.serverAddress();
    const QVariant username = configuration->value(QStringLiteral("username"));
    const QVariant password = configuration->value(QStringLiteral("password"));
    const QVariant ovpn = configuration->value(QStringLiteral("ovpn"));
    // All four checks must pass; for example, ovpn stored as a string instead of bytes fails the
    // start with code 2.
    if (!server || username.metaType() != QMetaType::fromType<QString>()
        || password.metaType() != QMetaType::fromType<QString>()
        || ovpn.metaType() != QMetaType::fromType<QByteArray>()) {
        debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - Need Setting"));
        completionHandler(TunnelError { kDomain, 2, QStringLiteral("the provider configuration is incomplete") });
        return;
    }

    const NetworkSettings settings = fixedSettings(*server, m_adapterOptions.deviceName);
    always(QStringLiteral("!!!! Set Init - ") + settings.debugDescription());
    QPointer<PacketTunnelProvider> self(this);
    // Sent before the adapter is configured and not awaited: the start goes on whether or not the
    // settings apply.
    m_platform.setTunnelNetworkSettings(settings, [self](std::optional<QString> error) {
        // Only logged: the start ends with the connected event or a fatal error.
        if (self && error)
            self->debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - Setting failed\n %1").arg(*error));
    });

    OpenVPNConfiguration adapterConfiguration;
    adapterConfiguration.fileContent = ovpn.toByteArray();
    adapterConfiguration.privateKeyPassword = password.toString();
    // The auto-connect seconds become the adapter's connection timeout, and they persist across
    // starts.
    adapterConfiguration.connectionTimeout = m_secAutoConnect;
    OpenVPNConfigurationEvaluation evaluation;
    try {
        // A configuration the adapter rejects ends the start with the adapter's code and message,
        // before any handler is stored.
        evaluation = vpnAdapter().applyConfiguration(adapterConfiguration);
    } catch (const OpenVPNAdapterError &error) {
        debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - evaluation is error"));
        completionHandler(TunnelError { kDomain, int(error.code()), error.message() });
        return;
    }
    debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - evaluation is success"));
    // Credentials are given only when the profile does not log in by itself; the same password
    // serves as the key password above.
    if (!evaluation.autologin) {
        try {
            vpnAdapter().provideCredentials({ username.toString(), password.toString(), false, false });
        } catch (const OpenVPNAdapterError &error) {
            completionHandler(TunnelError { kDomain, int(error.code()), error.message() });
            debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - provide error"));
            return;
        }
        debug(QStringLiteral("!!!!PacketTunnelProvider - startTunnel - provide try"));
    }

    // A status of 1 makes the adapter reconnect with a 10 s argument; the QPointer skips the call
    // once the provider is gone.
    m_vpnReachability.startTracking([self](int status) {
        if (!self || status != kReachableNotCellular)
            return;
        self->vpnAdapter().reconnect(std::chrono::seconds(10));
        self->debug(QStringLiteral("!!!!PacketTunnelProvider - Checking reachability - %1").arg(status));
    });
    // Stored only after every synchronous failure has returned, so the handler runs once. It is
    // stored before connect so that an event reported during connect already finds it.
    m_startHandler = std::move(completionHandler);
    vpnAdapter().connect(this);
}

QCoro::Task<void> PacketTunnelProvider::startTunnelAndWait(QVariantMap options)
{
    // The outcome and its latch belong to this task, so the wait neither
    // touches nor depends on a provider that goes away meanwhile.
    struct Outcome {
        std::optional<TunnelError> error;
        Latch done;
    };
    // Shared with the completion, so the latch outlives whichever side finishes first.
    const auto outcome = std::make_shared<Outcome>();
    startTunnel(options, [outcome](std::optional<TunnelError> error) {
        outcome->error = std::move(error);
        outcome->done.open();
    });
    co_await outcome->done.wait();
    // A failed start surfaces as a StartError holding only the error's message.
    if (outcome->error)
        throw StartError(*outcome->error);
}

void PacketTunnelProvider::stopTunnel(int, std::function<void()> completionHandler)
{
    // The handler waits for the disconnected event. When the adapter is not running, that event is
    // raised here, so the completion runs synchronously. vpnAdapter() creates the adapter if no
    // start made one.
    m_stopHandler = std::move(completionHandler);
    m_vpnReachability.stopTracking();
    if (vpnAdapter().isRunning())
        vpnAdapter().disconnect();
    else
        handleEvent(int(OpenVPNAdapterEvent::disconnected), std::nullopt);
}

void PacketTunnelProvider::handleAppMessage(
    const QByteArray &message, std::function<void(std::optional<QByteArray>)> completionHandler)
{
    debug(QStringLiteral("!!!!PacketTunnelProvider - handleAppMessage"));
    // The reply is the incoming message unchanged.
    if (completionHandler)
        completionHandler(message);
}

void PacketTunnelProvider::sleep(std::function<void()> completionHandler)
{
    debug(QStringLiteral("!!!!PacketTunnelProvider - sleep"));
    // Completes at once; nothing is paused.
    if (completionHandler)
        completionHandler();
}

void PacketTunnelProvider::wake()
{
    debug(QStringLiteral("!!!!PacketTunnelProvider - wake"));
}

void PacketTunnelProvider::configureTunnel(
    std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion)
{
    // Any DNS settings get a match list of one empty string. Absent settings are passed on as they
    // are.
    if (settings && settings->dnsSettings)
        settings->dnsSettings->matchDomains = QStringList { QString() };
    debug(QStringLiteral("!!!!PacketTunnelProvider - setTunnelNetworkSettings"));
    debug(QStringLiteral("!!!! Set - ") + (settings ? settings->debugDescription() : QStringLiteral("nil")));
    m_platform.setTunnelNetworkSettings(std::move(settings), std::move(completion));
}

void PacketTunnelProvider::handleEvent(int event, const std::optional<QString> &message)
{
    debug(message.value_or(QString()));
    switch (event) {
    case int(OpenVPNAdapterEvent::reconnecting):
        debug(QStringLiteral("!!!!HandleEvent: reconnecting"));
        // Reasserting stays true until the next connected event clears it.
        m_platform.setReasserting(true);
        return;
    case int(OpenVPNAdapterEvent::connected):
        if (m_platform.reasserting())
            m_platform.setReasserting(false);
        // A connected event with no start waiting, such as one after a reconnect, only clears
        // reasserting.
        if (m_startHandler) {
            // The handler is taken out before it is called, so an event raised from inside it
            // cannot run it twice.
            auto handler = std::exchange(m_startHandler, nullptr);
            handler(std::nullopt);
            debug(QStringLiteral("!!!!HandleEvent: connected"));
            m_countReconnect = 0;
        }
        return;
    case int(OpenVPNAdapterEvent::disconnected):
        // A disconnected event with no stop requested does nothing beyond the log line.
        if (m_stopHandler) {
            m_vpnReachability.stopTracking();
            auto handler = std::exchange(m_stopHandler, nullptr);
            handler();
            debug(QStringLiteral("!!!!HandleEvent: disconnected"));
            m_countReconnect = 0;
        }
        return;
    default:
        debug(QStringLiteral("!!!!HandleEvent: %1").arg(event));
        return;
    }
}

void PacketTunnelProvider::handleError(const OpenVPNAdapterError &error)
{
    // Non-fatal errors are ignored entirely, not even logged.
    if (!error.isFatal())
        return;
    debug(QStringLiteral("!!!!fatal: true, message: %1").arg(error.message()));
    m_vpnReachability.stopTracking();
    const TunnelError reason { kDomain, int(error.code()), error.message() };
    // A fatal error during a start fails that start; once running, it cancels the tunnel through
    // the platform instead.
    if (m_startHandler) {
        auto handler = std::exchange(m_startHandler, nullptr);
        handler(reason);
    } else {
        m_platform.cancelTunnelWithError(reason);
    }
}

void PacketTunnelProvider::handleLog(const QString &line)
{
    debug(QStringLiteral("!!!![Log] ") + line);
}

void PacketTunnelProvider::readPackets(std::function<void(QList<QByteArray>, QList<int>)> completion)
{
    QPointer<PacketTunnelProvider> self(this);
    // The platform's own families are dropped in favour of IPv4 for every packet.
    m_platform.readPacketObjects([self, completion = std::move(completion)](QList<QByteArray> packets, QList<int>) {
        if (self) {
            for (const auto &packet : packets)
                self->debug(QStringLiteral("!!!![Read] %1 bytes").arg(packet.size()));
        }
        // For example, three packets give families {2, 2, 2}.
        const QList<int> families(packets.size(), kProtocolFamilyIPv4);
        completion(std::move(packets), families);
    });
}

bool PacketTunnelProvider::writePackets(const QList<QByteArray> &packets, const QList<int> &)
{
    always(QStringLiteral("!!!![Write] try%1").arg(packets.size()));
    for (const auto &packet : packets)
        debug(QStringLiteral("!!!![Write] %1 bytes").arg(packet.size()));
    // The caller's families are replaced by IPv4 for each packet, and true is returned whatever
    // the platform does.
    m_platform.writePacketObjects(packets, QList<int>(packets.size(), kProtocolFamilyIPv4));
    return true;
}

} // namespace kx::ExtensionMain
