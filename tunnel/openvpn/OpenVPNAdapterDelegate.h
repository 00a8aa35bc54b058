#pragma once

#include "platform/netsettings/NetworkSettings.h"
#include "tunnel/openvpn/OpenVPNAdapterError.h"

#include <QString>
#include <functional>
#include <optional>

namespace kx {

/// Adapter event numbers, as the adapter reports them.
enum class OpenVPNAdapterEvent : int {
    disconnected = 0,
    connected = 1,
    reconnecting = 2,
    authPending = 3,
    resolve = 4,
    wait = 5,
    waitProxy = 6,
    connecting = 7,
    getConfig = 8,
    assignIP = 9,
    addRoutes = 10,
    echo = 11,
    info = 12,
    warn = 13,
    pause = 14,
    resume = 15,
    relay = 16,
    compressionEnabled = 17,
    unsupportedFeature = 18,
    unknown = 19,
};

/// Who the adapter reports to. Called on the adapter's (Qt) thread.
class OpenVPNAdapterDelegate {
public:
    virtual ~OpenVPNAdapterDelegate() = default;
    /// The engine has tunnel settings (or none, when the tunnel closes). The
    /// adapter waits for `completion` (an error text on failure) for a bounded time.
    virtual void configureTunnel(
        std::optional<NetworkSettings> settings, std::function<void(std::optional<QString> error)> completion)
        = 0;
    virtual void handleEvent(int event, const std::optional<QString> &message) = 0;
    virtual void handleError(const OpenVPNAdapterError &error) = 0;
    virtual void handleLog(const QString &line) = 0;
};

} // namespace kx
