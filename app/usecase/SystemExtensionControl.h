#pragma once

namespace kx {

/// What the application asks of the VPN control about its packet-tunnel extension.
class SystemExtensionControl {
public:
    virtual ~SystemExtensionControl() = default;

    /// Submits the extension's activation; the answer comes later and sets isLaunchSysex().
    virtual void installSystemExtension() = 0;
    /// True once an activation finished; false after one failed or before any answer.
    virtual bool isLaunchSysex() const = 0;

    /// The shared VPN manager's.
    static SystemExtensionControl &shared();
};

} // namespace kx
