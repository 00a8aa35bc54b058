/*
 * Keeps the machine's single tunnel slot as a map from holder name to user id, plus a map from
 * held-back kind to its refusal. claim() and tryClaim() add holders; release() removes one and
 * emits released(); giveWay() only passes a request on to a current holder. Since claim() refuses
 * any other uid and adopt() only fills an empty slot or rewrites its sole holder, all holders
 * share one uid.
 */
#include "platform/tunneld/TunnelSlot.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>

namespace kx::tunneld {

const QString TunnelSlot::busyText = QStringLiteral("another user's VPN is connected");

TunnelSlot::Kind TunnelSlot::kindOf(const QString &holder)
{
    // For example "personal/1000" is the personal kind, while "tunnel/abc" or any other prefix
    // counts as a packet tunnel.
    return holder.startsWith(QStringLiteral("personal/")) ? Kind::personal : Kind::packetTunnel;
}

QStringList TunnelSlot::claim(const QString &holder, uid_t uid)
{
    // The hold is checked first, so even a holder already in the slot is refused while its kind is
    // held back.
    if (const auto hold = m_holds.find(kindOf(holder)); hold != m_holds.end())
        throw hold->second;
    const auto current = owner();
    if (current && *current != uid)
        throw PlatformError(HostError::domain, HostError::tunnelBusy, busyText);
    QStringList others;
    // The holder's own name is left out, so a repeated claim returns only the same user's other
    // holders.
    for (const auto &[name, holderUid] : m_holders) {
        if (name != holder)
            others << name;
    }
    m_holders[holder] = uid;
    return others;
}

bool TunnelSlot::tryClaim(const QString &holder, uid_t uid)
{
    return !isHeldBack(kindOf(holder)) && adopt(holder, uid);
}

bool TunnelSlot::adopt(const QString &holder, uid_t uid)
{
    if (m_holders.empty() || holdsAlone(holder)) {
        m_holders[holder] = uid;
        return true;
    }
    return false;
}

void TunnelSlot::holdBack(Kind kind, const PlatformError &refusal)
{
    m_holds.insert_or_assign(kind, refusal);
}

void TunnelSlot::release(const QString &holder)
{
    // Nothing is logged or emitted for a holder not in the slot, which is what allows repeated
    // calls.
    if (m_holders.erase(holder) == 0)
        return;
    qCInfo(lcTunneld).noquote() << "tunnel slot: released by" << holder;
    emit released(holder);
}

void TunnelSlot::giveWay(const QString &holder)
{
    if (holds(holder))
        emit giveWayRequested(holder);
}

std::optional<uid_t> TunnelSlot::owner() const
{
    if (m_holders.empty())
        return std::nullopt;
    // Any holder would do, since all holders carry the same uid.
    return m_holders.begin()->second;
}

QStringList TunnelSlot::holders() const
{
    QStringList names;
    for (const auto &[name, uid] : m_holders)
        names << name;
    return names;
}

} // namespace kx::tunneld
