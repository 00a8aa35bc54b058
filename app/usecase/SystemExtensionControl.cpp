/*
 * Provides the process-wide SystemExtensionControl as a private subclass that forwards both calls
 * to the shared VPN manager.
 */
#include "app/usecase/SystemExtensionControl.h"

#include "vpn/manager/VPNManager.h"

namespace kx {

namespace {

class SharedVPNManagerExtension : public SystemExtensionControl {
public:
    void installSystemExtension() override { VPNManager::shared().installSystemExtension(); }
    bool isLaunchSysex() const override { return VPNManager::shared().isLaunchSysex(); }
};

} // namespace

SystemExtensionControl &SystemExtensionControl::shared()
{
    // Built on the first call; every later call returns the same object.
    static SharedVPNManagerExtension control;
    return control;
}

} // namespace kx
