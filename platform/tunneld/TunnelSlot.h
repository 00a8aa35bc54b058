#pragma once

#include "platform/hostlink/PlatformError.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <sys/types.h>

namespace kx::tunneld {

/// The machine's one tunnel, shared by every kind of tunnel the host runs (the
/// packet tunnels and the personal VPN): one default route, one resolv.conf and
/// one charon cannot serve two users at once without one seeing or steering the
/// other's traffic. A holder (named as in the network record, for example
/// "personal/1000") holds the slot from its accepted start until its network
/// changes are undone; only holders of the same user may share it, and only while
/// one of them gives way to the other.
class TunnelSlot : public QObject {
    Q_OBJECT
public:
    /// The kinds of tunnel, each held back on its own. A holder's name starts with its kind:
    /// "personal/..." for the personal VPN, anything else ("tunnel/...") for a packet tunnel.
    enum class Kind { packetTunnel, personal };
    static Kind kindOf(const QString &holder);

    /// The refusal's text, the host's error HostError::tunnelBusy.
    static const QString busyText;

    using QObject::QObject;

    /// Takes the slot for `holder` of `uid`, or keeps it when it holds it already. Throws
    /// PlatformError (HostError::tunnelBusy) while another user's holder has it, or the hold's refusal
    /// while the holder's kind is held back. Returns the
    /// same user's other holders: they must give way (giveWay()) before the holder's tunnel starts.
    QStringList claim(const QString &holder, uid_t uid);
    /// Takes the slot only when nobody holds it (an on-demand start never pre-empts) and the holder's kind
    /// is not held back. False otherwise.
    bool tryClaim(const QString &holder, uid_t uid);
    /// tryClaim() for a tunnel found running at the host's start: allowed while the slot is held back.
    bool adopt(const QString &holder, uid_t uid);

    /// Refuses every claim of a holder of `kind` with `refusal` until endHoldBack(kind): while the host
    /// does not know yet whether a tunnel of an earlier run still holds the machine. A later hold of the
    /// same kind replaces the refusal.
    void holdBack(Kind kind, const PlatformError &refusal);
    void endHoldBack(Kind kind) { m_holds.erase(kind); }
    bool isHeldBack(Kind kind) const { return m_holds.count(kind) != 0; }
    /// Either kind is held back.
    bool isHeldBack() const { return !m_holds.empty(); }
    /// The holder's network changes are undone: the slot is free for it. Any number of times.
    void release(const QString &holder);
    /// Asks `holder` to end its tunnel; its module answers by releasing it once undone.
    void giveWay(const QString &holder);

    bool holds(const QString &holder) const { return m_holders.count(holder) != 0; }
    /// True when `holder` holds the slot and no one else does.
    bool holdsAlone(const QString &holder) const { return holds(holder) && m_holders.size() == 1; }
    std::optional<uid_t> owner() const;
    QStringList holders() const;

signals:
    void released(const QString &holder);
    void giveWayRequested(const QString &holder);

private:
    std::map<QString, uid_t> m_holders;
    std::map<Kind, PlatformError> m_holds;
};

} // namespace kx::tunneld
