#pragma once

#include "platform/netsettings/NetworkSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kx {

/// A failure the provider hands the system when it ends the tunnel.
struct TunnelError {
    QString domain;
    int code = 0;
    QString message;
};

/// What the packet-tunnel provider uses of the system: its profile's protocol
/// configuration, the tunnel's network settings, the reasserting flag, ending
/// the tunnel, its packet flow and ending the process. The extension puts the
/// tunnel host behind it; tests put a recorder.
class PacketTunnelPlatform {
public:
    virtual ~PacketTunnelPlatform() = default;

    /// The profile's provider configuration; absent when the protocol carries none.
    virtual std::optional<QVariantMap> providerConfiguration() const = 0;
    /// The protocol's server address; absent when unset.
    virtual std::optional<QString> serverAddress() const = 0;

    /// Applies (or, absent, clears) the tunnel's network settings; `completion`
    /// gets the error text on failure. It may be empty.
    virtual void setTunnelNetworkSettings(
        std::optional<NetworkSettings> settings, std::function<void(std::optional<QString> error)> completion)
        = 0;
    virtual void setReasserting(bool reasserting) = 0;
    virtual bool reasserting() const = 0;
    /// Ends the tunnel from the provider's side; the system then stops it.
    virtual void cancelTunnelWithError(const std::optional<TunnelError> &error) = 0;

    /// The system's packet flow: packets with their protocol families.
    virtual void readPacketObjects(std::function<void(QList<QByteArray> packets, QList<int> protocols)> completion) = 0;
    virtual void writePacketObjects(const QList<QByteArray> &packets, const QList<int> &protocols) = 0;

    /// Ends the process with `status` once pending replies are on their way.
    virtual void exitProcess(int status) = 0;
};

} // namespace kx
