#include "shell/NetworkPathWatch.h"

#include "api/client/URLSession.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/VPNStatusNotice.h"

namespace kx {

NetworkPathWatch::NetworkPathWatch(URLSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    NotificationCenter::shared().observe(
        hostlink::kVPNStatusDidChangeNotification, this, [this](const Notification &notification) {
            if (const auto notice = hostlink::VPNStatusNotice::read(notification))
                statusChanged(notice->object, notice->status);
        });
}

void NetworkPathWatch::statusChanged(const QString &tunnel, VPNStatus status)
{
    // Only the settled ends move routes for good; the steps between (connecting, reasserting,
    // disconnecting) end in one of them. A tunnel seen for the first time may have changed the
    // routes already, so it counts as a change too.
    if (status != VPNStatus::connected && status != VPNStatus::disconnected && status != VPNStatus::invalid)
        return;
    const bool up = status == VPNStatus::connected;
    const auto known = m_up.constFind(tunnel);
    if (known != m_up.constEnd() && *known == up)
        return;
    m_up.insert(tunnel, up);
    m_session.networkPathChanged();
}

} // namespace kx
