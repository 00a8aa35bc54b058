/*
 * Runs a scripted VICI server on a local socket for tests. Each accepted connection gets its own
 * ViciCodec that turns its bytes into packets, and every packet goes through answer(). answer()
 * records a command, writes any events set in streams, then chooses a reply: a queued failure, a
 * wait until release(), or replyTo()'s message. Muting diverts packets before any of that, and
 * setMuted(false) replays them. Connections are kept as QPointers because a socket is deleted once
 * it disconnects, so every later use checks for null.
 */
#include "tests/support/ViciStandIn.h"

#include "platform/vici/ViciCodec.h"

#include <memory>

namespace kxtest {

using kx::vici::ViciCodec;
using kx::vici::ViciMessage;
using kx::vici::ViciPacket;

ViciStandIn::ViciStandIn(const QString &path)
{
    // Clears a socket file left at `path` by an earlier run, without which listen() can fail
    // because the address is in use.
    QLocalServer::removeServer(path);
    m_server.listen(path);
    // Several connections can be pending when the signal fires, so the loop takes them until
    // nextPendingConnection gives null.
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
        while (auto *peer = m_server.nextPendingConnection()) {
            ++m_connections;
            m_peers.emplace_back(peer);
            // One codec per connection, shared into the lambda so it lives as long as the handler;
            // a packet split across two reads is completed on the next feed.
            auto codec = std::make_shared<ViciCodec>();
            // deleteLater on disconnect is what nulls the QPointers in m_peers, m_watchers,
            // m_heldPeers and m_unanswered.
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer, codec] {
                codec->feed(peer->readAll());
                while (auto packet = codec->takePacket())
                    answer(peer, *packet);
            });
        }
    });
}

ViciStandIn::~ViciStandIn()
{
    // Closing the server first means no new connection arrives while the open ones are aborted.
    m_server.close();
    for (auto &peer : m_peers) {
        if (peer)
            peer->abort();
    }
}

void ViciStandIn::setMuted(bool muted)
{
    m_muted = muted;
    if (muted)
        return;
    // The queue is taken out before replaying, so the member starts empty; packets whose
    // connection closed while muted are dropped.
    for (auto &[peer, packet] : std::exchange(m_unanswered, {})) {
        if (peer && peer->state() == QLocalSocket::ConnectedState)
            answer(peer, packet);
    }
}

void ViciStandIn::release(const QByteArray &command)
{
    // Removing the name first means later commands of that name are answered at once. Those
    // already waiting get a bare success, not replyTo()'s message, so a held get-shared is
    // answered without keys.
    m_held.remove(command);
    for (auto &peer : std::exchange(m_heldPeers[command], {})) {
        if (peer)
            reply(peer, true);
    }
}

void ViciStandIn::failNext(const QByteArray &command, int times, const QByteArray &errmsg)
{
    // Failures queue behind earlier ones: failNext("initiate", 2, "x") then failNext("initiate")
    // fails the next three initiates, the first two with "x".
    for (int i = 0; i < times; ++i)
        m_failures[command].append(errmsg);
}

int ViciStandIn::countFor(const QByteArray &command, const QByteArray &name, std::size_t from) const
{
    int n = 0;
    // Starting at `from` lets a test note requests.size() before an action and count only what
    // that action sent.
    for (std::size_t i = from; i < requests.size(); ++i) {
        const auto &packet = requests[i];
        if (packet.name != command)
            continue;
        for (const char *key : { "ike", "id", "name" }) {
            // A key the message lacks gives no value and never matches; the break counts a packet
            // once even when several keys match.
            if (packet.message.value(key) == std::optional<QByteArray>(name)) {
                ++n;
                break;
            }
        }
    }
    return n;
}

int ViciStandIn::openConnections() const
{
    int n = 0;
    for (const auto &peer : m_peers) {
        if (peer && peer->state() == QLocalSocket::ConnectedState)
            ++n;
    }
    return n;
}

void ViciStandIn::pushIkeDown(const QByteArray &name)
{
    ViciMessage event;
    // The event has one section named after the SA with state DELETING, and goes only to
    // connections that registered for ike-updown.
    event.addSection(name).set("state", "DELETING");
    for (auto &peer : m_watchers) {
        if (peer)
            peer->write(ViciCodec::frame({ ViciPacket::Type::Event, "ike-updown", event }));
    }
}

void ViciStandIn::answer(QLocalSocket *peer, const ViciPacket &packet)
{
    // Muting is checked before anything is recorded, so a muted command is missing from requests,
    // sequence and counts until unmuted.
    if (m_muted) {
        m_unanswered.emplace_back(peer, packet);
        return;
    }
    if (packet.type == ViciPacket::Type::EventRegister && packet.name == "ike-updown")
        m_watchers.emplace_back(peer);
    // Every packet that is not a command request, a registration included, gets a plain
    // EventConfirm.
    if (packet.type != ViciPacket::Type::CmdRequest) {
        peer->write(ViciCodec::frame({ ViciPacket::Type::EventConfirm, {}, {} }));
        return;
    }
    // Recorded before failures and holds are looked at, so failed and held commands still count.
    m_counts[packet.name] += 1;
    m_sequence.append(packet.name);
    requests.push_back(packet);
    // Stream events go out before the reply, in list order; operator[] adds an empty list for a
    // name with none.
    for (const auto &[event, message] : streams[packet.name])
        peer->write(ViciCodec::frame({ ViciPacket::Type::Event, event, message }));
    // A queued failure wins over a hold, and each command uses up one failure.
    if (auto failures = m_failures.find(packet.name); failures != m_failures.end() && !failures->isEmpty()) {
        reply(peer, false, failures->takeFirst());
        return;
    }
    if (m_held.contains(packet.name)) {
        m_heldPeers[packet.name].emplace_back(peer);
        return;
    }
    peer->write(ViciCodec::frame({ ViciPacket::Type::CmdResponse, {}, replyTo(packet) }));
}

ViciMessage ViciStandIn::replyTo(const ViciPacket &packet)
{
    ViciMessage message;
    // get-shared lists sharedIds; any other command gets success = yes.
    if (packet.name == "get-shared") {
        message.setList("keys", sharedIds);
        return message;
    }
    message.set("success", "yes");
    return message;
}

void ViciStandIn::reply(QLocalSocket *peer, bool ok, const QByteArray &errmsg)
{
    ViciMessage message;
    message.set("success", ok ? "yes" : "no");
    if (!ok)
        message.set("errmsg", errmsg);
    peer->write(ViciCodec::frame({ ViciPacket::Type::CmdResponse, {}, message }));
}

} // namespace kxtest
