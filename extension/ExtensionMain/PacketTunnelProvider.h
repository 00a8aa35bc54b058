/*
 * Declares a tunnel provider that plays three roles. The host drives it through start, stop, app
 * message, sleep and wake. The OpenVPN adapter calls it back as its delegate, for tunnel settings,
 * events, errors and log lines. The same adapter uses it as its packet flow, to read and write
 * packets. The start and stop completions are held as members until the provider calls them. The
 * read-only accessors show those pending handlers, the reconnect count, the auto-connect seconds
 * and the debug flag.
 */
#pragma once

#include "tunnel/openvpn/OpenVPNAdapter.h"
#include "tunnel/provider/PacketTunnelPlatform.h"
#include "tunnel/reachability/NetworkReachability.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kx::ExtensionMain {

/// The extension's own, self-contained provider: a complete OpenVPN profile
/// and credentials straight from the provider configuration ("username",
/// "password", "ovpn"), fixed IPv4 settings at start, no web API, no files.
class PacketTunnelProvider : public QObject, public OpenVPNAdapterDelegate, public OpenVPNAdapterPacketFlow {
    Q_OBJECT
public:
    using StartCompletion = std::function<void(std::optional<TunnelError>)>;

    // Delegates to the full constructor with default-constructed adapter options.
    explicit PacketTunnelProvider(PacketTunnelPlatform &platform, QObject *parent = nullptr)
        : PacketTunnelProvider(platform, OpenVPNAdapter::Options {}, parent)
    { }
    PacketTunnelProvider(
        PacketTunnelPlatform &platform, OpenVPNAdapter::Options adapterOptions, QObject *parent = nullptr);
    ~PacketTunnelProvider() override;

    void startTunnel(const QVariantMap &options, StartCompletion completionHandler);
    /// The start as a task: ends at the connected event, fails with the start's error.
    QCoro::Task<void> startTunnelAndWait(QVariantMap options);
    void stopTunnel(int reason, std::function<void()> completionHandler);
    void handleAppMessage(const QByteArray &message, std::function<void(std::optional<QByteArray>)> completionHandler);
    void sleep(std::function<void()> completionHandler);
    void wake();

    // OpenVPNAdapterDelegate
    void configureTunnel(
        std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion) override;
    void handleEvent(int event, const std::optional<QString> &message) override;
    void handleError(const OpenVPNAdapterError &error) override;
    void handleLog(const QString &line) override;

    // OpenVPNAdapterPacketFlow
    void readPackets(std::function<void(QList<QByteArray>, QList<int>)> completion) override;
    bool writePackets(const QList<QByteArray> &packets, const QList<int> &protocols) override;

    OpenVPNAdapter &vpnAdapter();
    NetworkReachability &vpnReachability() { return m_vpnReachability; }
    bool hasStartHandler() const { return bool(m_startHandler); }
    bool hasStopHandler() const { return bool(m_stopHandler); }
    int countReconnect() const { return m_countReconnect; }
    int secAutoConnect() const { return m_secAutoConnect; }
    bool isDebugMode() const { return m_isDebugMode; }

    /// The network settings applied at every start.
    static NetworkSettings fixedSettings(const QString &serverAddress, const QString &interfaceName);

private:
    void debug(const QString &line) const;
    void always(const QString &line) const;

    // Held by reference, so the platform must outlive this provider.
    PacketTunnelPlatform &m_platform;
    OpenVPNAdapter::Options m_adapterOptions;
    // Owned here; reached from outside only through vpnAdapter(), which hands out a reference.
    std::unique_ptr<OpenVPNAdapter> m_vpnAdapter;
    NetworkReachability m_vpnReachability;
    // Set while a start awaits completion; hasStartHandler() reports whether one is held.
    StartCompletion m_startHandler;
    std::function<void()> m_stopHandler;
    // Exposed read-only through countReconnect().
    int m_countReconnect = 0;
    int m_secAutoConnect = 0;
    bool m_isDebugMode = false;
};

} // namespace kx::ExtensionMain
