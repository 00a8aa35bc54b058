#pragma once

#include "platform/hostlink/ProviderDelegate.h"
#include "platform/netsettings/NetworkSettingsApplier.h"
#include "tunnel/provider/PacketTunnelPlatform.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace kx::hostlink {
class ProviderLink;
}

namespace kx {

/// The extension's side of the tunnel host: takes the host's requests over the
/// inherited link and hands them to the provider, and is the provider's
/// system: the profile it was started with, network settings (applied here, as
/// root, then reported to the host), reasserting, cancel, and the end of the process.
///
/// Whatever ends the process (stop, kill, a failed loop, the host going away,
/// SIGTERM) first takes the applied network settings off again.
class ExtensionHost : public QObject, public hostlink::ProviderDelegate, public PacketTunnelPlatform {
    Q_OBJECT
public:
    /// The provider behind the link; made once the host is known.
    class Provider {
    public:
        virtual ~Provider() = default;
        virtual QCoro::Task<void> startTunnel(const QVariantMap &options) = 0;
        virtual void stopTunnel(int reason, std::function<void()> completion) = 0;
        virtual void handleAppMessage(
            const QByteArray &message, std::function<void(std::optional<QByteArray>)> completion)
            = 0;
        virtual void sleep(std::function<void()> completion) = 0;
        virtual void wake() = 0;
        /// The owner of the profile: the user whose files the provider works on.
        virtual void setProfileOwner(uid_t uid, gid_t gid) = 0;
    };

    explicit ExtensionHost(QObject *parent = nullptr);
    ~ExtensionHost() override;

    /// Connects to the host through the inherited descriptor. Throws PlatformError without one.
    void attach(std::unique_ptr<Provider> provider);

    // hostlink::ProviderDelegate
    QCoro::Task<void> startTunnel(const hostlink::ProviderStart &start) override;
    void stopTunnel(int reason, std::function<void()> completion) override;
    void handleAppMessage(
        const QByteArray &message, std::function<void(std::optional<QByteArray>)> completion) override;
    void sleep(std::function<void()> completion) override;
    void wake() override;

    // PacketTunnelPlatform
    std::optional<QVariantMap> providerConfiguration() const override;
    std::optional<QString> serverAddress() const override;
    void setTunnelNetworkSettings(
        std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion) override;
    void setReasserting(bool reasserting) override;
    bool reasserting() const override;
    void cancelTunnelWithError(const std::optional<TunnelError> &error) override;
    void readPacketObjects(std::function<void(QList<QByteArray>, QList<int>)> completion) override;
    void writePacketObjects(const QList<QByteArray> &packets, const QList<int> &protocols) override;
    [[noreturn]] void exitProcess(int status) override;

private:
    QCoro::Task<void> reportSettings(
        std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion);
    QCoro::Task<void> recordNetworkChange(hostlink::NetworkChange change);
    void watchTerminationSignals();

    std::unique_ptr<Provider> m_provider;
    hostlink::ProviderLink *m_link = nullptr;
    std::optional<hostlink::ProviderStart> m_start;
    NetworkSettingsApplier m_applier;
    QSocketNotifier *m_signalNotifier = nullptr;
};

} // namespace kx
