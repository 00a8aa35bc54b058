#pragma once

#include "platform/async/CancelToken.h"
#include "platform/hostlink/ConnectionState.h"

#include <QByteArray>
#include <QCoroTask>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kx::hostlink {

class TunnelProviderManager;

/// The connection of one tunnel profile: its live status (kept current by the
/// host's status pushes and by every reload) and the start, stop and message
/// calls.
class TunnelConnection {
public:
    explicit TunnelConnection(TunnelProviderManager &manager)
        : m_manager(manager)
    { }

    VPNStatus status() const { return m_state.status; }
    std::optional<QDateTime> connectedDate() const { return m_state.connectedDate; }
    const ConnectionState &state() const { return m_state; }

    /// Asks the host to start the tunnel; returns once the host accepted.
    /// Throws the host's PlatformError when it refuses.
    QCoro::Task<void> startVPNTunnel(QVariantMap options = {}, CancelToken token = {});
    /// Asks the host to stop the tunnel; returns once the host took the stop.
    /// Throws the host's PlatformError when it refuses or cannot be reached.
    /// A profile never saved has no tunnel: nothing is asked.
    QCoro::Task<void> stopVPNTunnel();
    /// stopVPNTunnel() for a process about to end: written at once onto the
    /// open link (HostClient::callAtOnce).
    QCoro::Task<void> stopVPNTunnelAtOnce();
    /// Sends one message to the running provider and returns its reply bytes,
    /// or nothing when the provider gave none (also when it ended meanwhile).
    /// Throws the host's PlatformError when the message cannot be sent.
    QCoro::Task<std::optional<QByteArray>> sendProviderMessage(QByteArray message, CancelToken token = {});

    void setState(const ConnectionState &state) { m_state = state; }

private:
    TunnelProviderManager &m_manager;
    ConnectionState m_state;
};

} // namespace kx::hostlink
