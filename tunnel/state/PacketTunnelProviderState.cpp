/*
 * Implements the provider state's debug log and its two ending helpers; the cancel itself comes
 * from the derived provider's cancelTunnelWithError.
 */
#include "tunnel/state/PacketTunnelProviderState.h"

#include "tunnel/config/PacketTunnelLog.h"
#include "tunnel/message/OpenVPNConnectStatus.h"

namespace kx {

PacketTunnelProviderState::PacketTunnelProviderState(QObject *parent)
    : QObject(parent)
{ }

PacketTunnelProviderState::~PacketTunnelProviderState() = default;

void PacketTunnelProviderState::log(const QString &text) const
{
    // Silent both before any configuration has been read and while its debug flag is off.
    if (config && config->isDebugMode)
        qCCritical(lcPacketTunnel).noquote() << QStringLiteral("[Log] ") + text;
}

void PacketTunnelProviderState::completeStop()
{
    log(QStringLiteral("🛑 완전 중지, 재시작 X 🛑"));
    status = OpenVPNMessageResponse::stop();
    // The status file is written before the cancel, so it already reads stop when a later start
    // checks it.
    keychain.setStatus(OpenVPNConnectStatus(OpenVPNConnectStatus::stop).rawValue());
    cancelTunnelWithError(nullptr);
}

void PacketTunnelProviderState::cancelTask()
{
    log(QStringLiteral("🛑 Cancel Task"));
    if (task)
        task->cancel();
    // Reset even when no token was held, so task is empty afterwards in every case.
    task.reset();
}

} // namespace kx
