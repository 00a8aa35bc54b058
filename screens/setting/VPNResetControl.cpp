/*
 * Forwards each call of the reset interface to the held VPN manager, adding no state or checks of
 * its own; stopAll awaits the manager's own stop, so any failure it throws reaches the awaiting
 * reset.
 */
#include "screens/setting/VPNResetControl.h"

#include "vpn/manager/VPNManager.h"

namespace kx {

std::optional<QString> VPNManagerResetControl::currentSubID() const
{
    return m_manager.getCurrentSubID();
}

QCoro::Task<void> VPNManagerResetControl::stopAll()
{
    co_await m_manager.stopAll();
}

bool VPNManagerResetControl::isNeedTerminated() const
{
    return m_manager.isNeedTerminated();
}

void VPNManagerResetControl::setIsNeedTerminated(bool on)
{
    m_manager.setIsNeedTerminated(on);
}

void VPNManagerResetControl::uninstallSystemExtension()
{
    m_manager.uninstallSystemExtension();
}

} // namespace kx
