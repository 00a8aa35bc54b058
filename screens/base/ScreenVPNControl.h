#pragma once

#include "app/usecase/SystemExtensionControl.h"
#include "platform/hostlink/VPNStatus.h"
#include "vpn/connect/VPNControl.h"
#include "vpn/types/CurrentVPN.h"

#include <QCoroTask>
#include <QDateTime>
#include <optional>

namespace kx {

class VPNManager;

/// What the screens' view models use of the VPN manager: the connect attempt's control (so
/// that the screens' use cases and attempts run on the same object), the extension's
/// activation, and the state the screens read and write (the VPN in use, the last status,
/// the connect date). Tests put a fake in its place.
class ScreenVPNControl : public VPNControl, public SystemExtensionControl {
public:
    virtual std::optional<CurrentVPN> current() const = 0;
    virtual VPNStatus vpnStatus() const = 0;
    virtual void setVpnStatus(VPNStatus status) = 0;
    /// When the VPN in use came up, as its tunnel or profile reports it; nothing when none is up.
    virtual QCoro::Task<std::optional<QDateTime>> getConnectionDate() = 0;
};

/// ScreenVPNControl over a VPN manager.
class VPNManagerControl : public ScreenVPNControl {
public:
    explicit VPNManagerControl(VPNManager &manager)
        : m_manager(manager)
    { }

    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> stopForQuit(VPNType first) override;
    QCoro::Task<void> load(bool isOpenVPN, ConnectModel connectInfo, QString subID,
        std::optional<QByteArray> cryptionKey, CancelToken token) override;
    QCoro::Task<void> connect(bool isOpenVPN, CancelToken token) override;
    QCoro::Task<std::optional<OpenVPNMessageResponse>> openVPNMessage(
        OpenVPNMessageRequest request, CancelToken token) override;
    QCoro::Task<std::optional<VPNStatus>> getStatus(bool isOpenVPN) override;
    QCoro::Task<void> stopAndRemove(bool isOpenVPN) override;
    bool isNeedTerminated() const override;
    void setIsNeedTerminated(bool on) override;
    bool isDebugMode() const override;

    void installSystemExtension() override;
    bool isLaunchSysex() const override;

    std::optional<CurrentVPN> current() const override;
    VPNStatus vpnStatus() const override;
    void setVpnStatus(VPNStatus status) override;
    QCoro::Task<std::optional<QDateTime>> getConnectionDate() override;

private:
    VPNManager &m_manager;
};

} // namespace kx
