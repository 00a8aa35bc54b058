/*
 * Forwards every ScreenVPNControl call to the VPNManager it was given and holds no state of its
 * own, so the manager must outlive it. None of the methods is a coroutine: each returns the
 * manager's task or value as it is.
 */
#include "screens/base/ScreenVPNControl.h"

#include "vpn/manager/VPNManager.h"

namespace kx {

QCoro::Task<void> VPNManagerControl::disconnect()
{
    return m_manager.disconnect();
}

QCoro::Task<void> VPNManagerControl::stopForQuit(VPNType first)
{
    return m_manager.stopForQuit(first);
}

QCoro::Task<void> VPNManagerControl::load(
    bool isOpenVPN, ConnectModel connectInfo, QString subID, std::optional<QByteArray> cryptionKey, CancelToken token)
{
    // The by-value parameters are moved into the manager's call rather than copied again.
    return m_manager.load(
        isOpenVPN, std::move(connectInfo), std::move(subID), std::move(cryptionKey), std::move(token));
}

QCoro::Task<void> VPNManagerControl::connect(bool isOpenVPN, CancelToken token)
{
    return m_manager.connect(isOpenVPN, std::move(token));
}

QCoro::Task<std::optional<OpenVPNMessageResponse>> VPNManagerControl::openVPNMessage(
    OpenVPNMessageRequest request, CancelToken token)
{
    return m_manager.openVPNMessage(request, std::move(token));
}

QCoro::Task<std::optional<VPNStatus>> VPNManagerControl::getStatus(bool isOpenVPN)
{
    return m_manager.getStatus(isOpenVPN);
}

QCoro::Task<void> VPNManagerControl::stopAndRemove(bool isOpenVPN)
{
    return m_manager.stopAndRemove(isOpenVPN);
}

bool VPNManagerControl::isNeedTerminated() const
{
    return m_manager.isNeedTerminated();
}

void VPNManagerControl::setIsNeedTerminated(bool on)
{
    m_manager.setIsNeedTerminated(on);
}

bool VPNManagerControl::isDebugMode() const
{
    return m_manager.isDebugMode();
}

void VPNManagerControl::installSystemExtension()
{
    m_manager.installSystemExtension();
}

bool VPNManagerControl::isLaunchSysex() const
{
    return m_manager.isLaunchSysex();
}

std::optional<CurrentVPN> VPNManagerControl::current() const
{
    // Read from the manager on each call with nothing cached here, so a screen always sees the
    // manager's current VPN.
    return m_manager.current();
}

VPNStatus VPNManagerControl::vpnStatus() const
{
    return m_manager.vpnStatus();
}

void VPNManagerControl::setVpnStatus(VPNStatus status)
{
    // Writes straight into the manager, so any other reader of the manager sees the new status.
    m_manager.setVpnStatus(status);
}

QCoro::Task<std::optional<QDateTime>> VPNManagerControl::getConnectionDate()
{
    return m_manager.getConnectionDate();
}

} // namespace kx
