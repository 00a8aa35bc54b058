#pragma once

#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"
#include "tunnel/openvpn/OpenVPNAdapter.h"
#include "tunnel/provider/PacketTunnelPlatform.h"
#include "tunnel/reachability/NetworkReachability.h"
#include "tunnel/state/PacketTunnelProviderState.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kx {

class APIManager;

/// The extension's packet-tunnel provider: restores the session from the
/// token file, turns a sub-ID into OpenVPN connection details through the web
/// API (the connect loop), runs the OpenVPN adapter with itself as delegate and
/// packet flow, and answers the application's messages.
///
/// Everything runs on the thread of the event loop it was made on: the system
/// entry points, the loop task and the adapter's callbacks all arrive there, so
/// the shared state needs no lock; it changes hands only at the loop's awaits.
class PacketTunnelProvider : public PacketTunnelProviderState,
                             public OpenVPNAdapterDelegate,
                             public OpenVPNAdapterPacketFlow {
    Q_OBJECT
public:
    struct Options {
        OpenVPNAdapter::Options adapter;
    };

    explicit PacketTunnelProvider(PacketTunnelPlatform &platform, QObject *parent = nullptr)
        : PacketTunnelProvider(platform, Options {}, parent)
    { }
    PacketTunnelProvider(PacketTunnelPlatform &platform, Options options, QObject *parent = nullptr);
    /// Cancels the connect loop, disconnects the adapter and clears the
    /// settings; never ends the process. A loop still waiting on the web API
    /// finds the provider gone when its answer comes and touches nothing.
    ~PacketTunnelProvider() override;

    // System entry points.
    QCoro::Task<void> startTunnel(QVariantMap options);
    void stopTunnel(int reason, std::function<void()> completionHandler);
    void handleAppMessage(const QByteArray &message, std::function<void(std::optional<QByteArray>)> completionHandler);
    void sleep(std::function<void()> completionHandler);
    void wake();

    /// The provider configuration of the current protocol; nothing when unusable.
    std::optional<ProviderConfig> setProviderConfig();
    void initializeAPI();
    QCoro::Task<void> startConnectLoop();
    QCoro::Task<void> configureAdapter(const ConnectModel &connectInfo);
    QCoro::Task<void> connectAttempt(const ConnectModel &connectInfo);

    /// Hands the tunnel back to the system, with the error's text when there is one.
    void cancelTunnelWithError(std::exception_ptr error) override;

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

private:
    enum class PassOutcome { next, ended };
    /// False once the destructor has begun. The loop's coroutines hold a copy
    /// and check it after every await: a QPointer would still read as alive
    /// while the destructor resumes the loop through its cancel token.
    using Alive = std::shared_ptr<const bool>;

    QCoro::Task<void> runLoop(ProviderConfig config, CancelToken token);
    QCoro::Task<PassOutcome> runConnectStep(
        const ProviderConfig &config, CancelToken token, std::optional<ServiceModel> &lastService);
    QCoro::Task<void> failurePath(std::exception_ptr error, std::optional<ServiceModel> lastService);
    void endProcess(int status);

    PacketTunnelPlatform &m_platform;
    Options m_options;
    std::unique_ptr<OpenVPNAdapter> m_vpnAdapter;
    NetworkReachability m_vpnReachability;
    APIManager &m_apiManager;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kx
