#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

namespace kx {

/// The packet flow the adapter is connected with. openvpn owns the tunnel
/// device here, so packets never pass through it; the interface keeps the
/// provider's shape.
class OpenVPNAdapterPacketFlow {
public:
    virtual ~OpenVPNAdapterPacketFlow() = default;
    virtual void readPackets(std::function<void(QList<QByteArray> packets, QList<int> protocols)> completion) = 0;
    virtual bool writePackets(const QList<QByteArray> &packets, const QList<int> &protocols) = 0;
};

} // namespace kx
