#pragma once

#include "platform/vici/ViciMessage.h"
#include "platform/vici/ViciPacket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSet>
#include <QString>
#include <map>
#include <vector>

namespace kxtest {

/// A scripted stand-in for charon's VICI socket: answers every command with
/// success unless told otherwise, so a test decides when a tunnel is down, how
/// long a command takes and what charon holds. Runs in the test's event loop.
class ViciStandIn {
public:
    explicit ViciStandIn(const QString &path);
    ~ViciStandIn();

    bool isListening() const { return m_server.isListening(); }

    /// While muted, connections are taken and nothing on them is answered (a charon that hangs); unmuting
    /// answers what came meanwhile on the connections still open.
    void setMuted(bool muted);
    /// Commands of that name get no answer until released (an initiate to a server that does not answer).
    void hold(const QByteArray &command) { m_held.insert(command); }
    /// Answers the held commands of that name with success.
    void release(const QByteArray &command);
    void holdTerminate(bool hold) { hold ? this->hold("terminate") : release("terminate"); }
    void releaseTerminate() { release("terminate"); }
    /// The next `times` commands of that name fail (success = no) with `errmsg`.
    void failNext(const QByteArray &command, int times = 1, const QByteArray &errmsg = "failed");
    /// The ids get-shared lists (charon's loaded shared secrets that have one).
    QList<QByteArray> sharedIds;

    /// Events sent before the reply to a command of that name (the list-* streams).
    std::map<QByteArray, std::vector<std::pair<QByteArray, kx::vici::ViciMessage>>> streams;
    /// Every command received, in order.
    std::vector<kx::vici::ViciPacket> requests;
    /// Every command's name in the order it arrived.
    const QList<QByteArray> &sequence() const { return m_sequence; }
    int count(const QByteArray &command) const { return m_counts.value(command); }
    /// Commands of that name whose "ike" (or "id", "name") is `name`, from the `from`-th request on.
    int countFor(const QByteArray &command, const QByteArray &name, std::size_t from = 0) const;
    /// Connections accepted so far, and those still open.
    int connections() const { return m_connections; }
    int openConnections() const;

    /// Tells the watchers that an IKE SA went down without being asked to.
    void pushIkeDown(const QByteArray &name);

private:
    void answer(QLocalSocket *peer, const kx::vici::ViciPacket &packet);
    static void reply(QLocalSocket *peer, bool ok, const QByteArray &errmsg = {});
    kx::vici::ViciMessage replyTo(const kx::vici::ViciPacket &packet);

    QLocalServer m_server;
    bool m_muted = false;
    std::vector<std::pair<QPointer<QLocalSocket>, kx::vici::ViciPacket>> m_unanswered;
    QSet<QByteArray> m_held;
    QHash<QByteArray, std::vector<QPointer<QLocalSocket>>> m_heldPeers;
    QHash<QByteArray, QList<QByteArray>> m_failures;
    QList<QByteArray> m_sequence;
    std::vector<QPointer<QLocalSocket>> m_watchers;
    std::vector<QPointer<QLocalSocket>> m_peers;
    QHash<QByteArray, int> m_counts;
    int m_connections = 0;
};

} // namespace kxtest
