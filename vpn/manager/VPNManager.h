#pragma once

#include "platform/async/Latch.h"
#include "platform/hostlink/VPNStatus.h"
#include "platform/hostlink/VPNStatusNotice.h"
#include "tunnel/service/OpenVPNService.h"
#include "tunnel/settings/OpenVPNConfig.h"
#include "tunnel/storage/KeychainStorage.h"
#include "vpn/connect/VPNControl.h"
#include "vpn/ikev2/IKEv2VPNService.h"
#include "vpn/types/CurrentVPN.h"

#include <QDateTime>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

namespace hostlink {
class HostClient;
struct ProviderStatus;
} // namespace hostlink

/// The two requests the application makes about its packet-tunnel extension.
enum class SystemExtensionRequestKind { activation, deactivation };

/// The application's one owner of the two VPN services (OpenVPN tunnel and IKEv2), the VPN in use and the
/// flags the screens and the connect attempt share.
class VPNManager : public QObject, public VPNControl {
    Q_OBJECT
    /// Status of the VPN in use, fed by the tunnel host's and the personal VPN's status notices.
    Q_PROPERTY(kx::VPNStatus vpnStatus READ vpnStatus NOTIFY vpnStatusChanged)
    /// The VPN in use: its type, the sub-ID of its service and when it came up.
    Q_PROPERTY(std::optional<kx::CurrentVPN> current READ current NOTIFY currentChanged)
public:
    static VPNManager &shared();

    explicit VPNManager(QObject *parent = nullptr);

    /// The start-up settings, named at the call site: two flags around a config read alike.
    struct Configuration {
        bool ikev2AutoConnect = false;
        OpenVPNConfig openVPNConfig;
        bool isDebugMode = false;
    };

    void configure(Configuration configuration);
    /// The token file's key for the tunnel settings configured at start, once the keyring has given it.
    void setCryptionKey(const QByteArray &key);

    QCoro::Task<void> load(bool isOpenVPN, ConnectModel connectInfo, QString subID,
        std::optional<QByteArray> cryptionKey, CancelToken token = {}) override;
    QCoro::Task<void> connect(bool isOpenVPN, CancelToken token = {}) override;
    QCoro::Task<std::optional<OpenVPNMessageResponse>> openVPNMessage(
        OpenVPNMessageRequest request, CancelToken token = {}) override;
    QCoro::Task<std::optional<VPNStatus>> getStatus(bool isOpenVPN) override;
    QCoro::Task<std::optional<QDateTime>> getConnectionDate();
    bool hasCurrentVPN() const { return m_current.has_value(); }
    std::optional<VPNType> getCurrentType() const { return m_current ? m_current->type : std::nullopt; }
    std::optional<QString> getCurrentSubID() const { return m_current ? m_current->subID : std::nullopt; }

    /// Both kinds stopped and removed, IKEv2 first. The VPN in use is cleared only once every pass
    /// succeeded; a failed pass does not keep the other from running, and the first failure is raised
    /// after both, as a VPNStopError. A call made while another runs waits for it and shares its outcome.
    QCoro::Task<void> disconnect() override;
    /// The VPN in use is cleared once the host has taken the stop and the removal; a failure keeps it.
    QCoro::Task<void> stopAndRemove(bool isOpenVPN) override;
    /// Quit: for each kind, `first` first, the stop and then the removal of the profile known now, all
    /// written at once; a profile whose connect-time save is answered from here on gets the same.
    QCoro::Task<void> stopForQuit(VPNType first) override;
    QCoro::Task<void> disableOnDemand(bool isOpenVPN);
    QCoro::Task<void> stopAll();
    QCoro::Task<void> stop(bool isOpenVPN);
    QCoro::Task<void> remove(bool isOpenVPN);
    QCoro::Task<void> waitDisconnected(bool isOpenVPN);

    /// Ask the tunnel host whether the extension is registered and runnable; the answer arrives later
    /// and only then sets isLaunchSysex(). Without a bundle identifier nothing happens.
    void installSystemExtension();
    void uninstallSystemExtension();
    /// `format` takes the extension identifier as its one "%s" argument.
    void submitSystemExtensionRequest(const char *format, SystemExtensionRequestKind kind);
    /// The host this manager asks (the process's shared client when none is set).
    void setHostClient(hostlink::HostClient *client) { m_hostClient = client; }

    bool isNeedTerminated() const override { return m_isNeedTerminated; }
    void setIsNeedTerminated(bool on) override { m_isNeedTerminated = on; }
    bool isDebugMode() const override { return m_isDebugMode; }

    const std::optional<CurrentVPN> &current() const { return m_current; }
    void setCurrent(std::optional<CurrentVPN> current);
    VPNStatus vpnStatus() const { return m_vpnStatus; }
    void setVpnStatus(VPNStatus status);
    bool isLaunchSysex() const { return m_isLaunchSysex; }
    bool isDisconnecting() const { return m_isDisconnecting; }
    bool ikev2AutoConnect() const { return m_ikev2AutoConnect; }
    const std::optional<OpenVPNConfig> &openVPNCofig() const { return m_openVPNCofig; }
    OpenVPNService *openVPN() const { return m_openVPN.get(); }
    IKEv2VPNService *ikev2VPN() const { return m_ikev2VPN.get(); }
    KeychainStorage &keychain() { return m_keychain; }

signals:
    void vpnStatusChanged(kx::VPNStatus status);
    void currentChanged();

private:
    /// Takes a status change of the VPN in use; changes of the other VPN are not its status.
    void onStatusNotice(const hostlink::VPNStatusNotice &notice);
    /// Edits the current VPN, when there is one, and tells of the change.
    void updateCurrent(const std::function<void(CurrentVPN &)> &edit);
    QCoro::Task<void> refreshServices(OpenVPNConfig config, bool ikev2AutoConnect, bool isDebugMode);
    /// A running disconnect: opened when it ends, with its outcome, so that a second caller can wait for it.
    struct DisconnectRun {
        Latch done;
        std::exception_ptr failure;
    };
    /// The passes of disconnect(); `run` gets the first failure, after both ran.
    QCoro::Task<void> disconnectPasses(std::shared_ptr<DisconnectRun> run);
    /// stopAndRemove() without touching the VPN in use.
    QCoro::Task<void> stopAndRemoveService(bool isOpenVPN);
    /// The VPN in use is no longer: cleared, unless a connect has put another in its place since
    /// `before` was read.
    void forgetStopped(const std::optional<CurrentVPN> &before);
    QCoro::Task<void> runSystemExtensionRequest(QString identifier, SystemExtensionRequestKind kind);
    void systemExtensionRequestDidFinish();
    void systemExtensionRequestDidFail(const QString &error);
    void setLaunchSysexLater(bool on);
    /// Switches on-demand off when it is on, then leaves the system `pause` to take it in.
    QCoro::Task<void> disableOnDemandFirst(bool isOpenVPN, std::chrono::milliseconds pause);
    /// The quit's writes: for each kind in `order`, the stop and then the removal of the saved profile of
    /// `tunnelService` or of `personal` (its removal only with `removePersonal`), the answers awaited only once
    /// all are written.
    QCoro::Task<void> writeForQuit(std::vector<VPNType::Value> order, std::shared_ptr<OpenVPNService> tunnelService,
        PersonalVPNManager *personal, bool removePersonal);
    bool openVPNSaysNoAutoConnect() const { return m_openVPNCofig && !m_openVPNCofig->isAutoConnect; }

    KeychainStorage m_keychain;
    std::optional<CurrentVPN> m_current;
    std::shared_ptr<OpenVPNService> m_openVPN;
    std::shared_ptr<IKEv2VPNService> m_ikev2VPN;
    VPNStatus m_vpnStatus = VPNStatus::invalid;
    bool m_isLaunchSysex = false;
    hostlink::HostClient *m_hostClient = nullptr;
    bool m_isDisconnecting = false;
    /// Set by the quit's stop: a profile saved after it is stopped and removed at once.
    bool m_isQuitting = false;
    bool m_isNeedTerminated = false;
    bool m_ikev2AutoConnect = false;
    std::optional<OpenVPNConfig> m_openVPNCofig;
    bool m_isDebugMode = false;
    std::shared_ptr<DisconnectRun> m_disconnectRun;
};

} // namespace kx
