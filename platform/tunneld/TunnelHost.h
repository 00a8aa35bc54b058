#pragma once

#include "platform/tunneld/Caller.h"
#include "platform/tunneld/FrameScheduler.h"
#include "platform/tunneld/HostAccess.h"
#include "platform/tunneld/HostBounds.h"
#include "platform/tunneld/HostEvents.h"
#include "platform/tunneld/HostModule.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <stdexcept>
#include <sys/types.h>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace kx::hostlink {
class FrameChannel;
}

namespace kx::tunneld {

class RefusalDrain;

/// The host's socket: accepts application connections, learns each caller
/// from its peer credentials, routes requests to the modules by name and
/// pushes events to subscribed connections. A connection that breaks the
/// protocol is closed; the host and every other connection go on.
///
/// Only root and members of the host's group may use it: the socket is
/// root:group 0660 and every connection is checked again against the user
/// database (HostAccess); anyone else gets the refusal and is hung up on, and
/// what they sent is only read to be dropped. Accepting takes a small batch of
/// connections per wake-up and a refusal costs no more than a cached verdict,
/// so callers connecting and hanging up in a loop cannot hold the event loop.
/// Requests are read in turns fair per user, root's first (FrameScheduler).
/// Each user but root has a bounded number of connections, requests in
/// flight and buffered bytes, each connection a bounded number of requests in
/// flight and of unsent replies, and all users but root together a bounded
/// number of connections and of buffered bytes (HostBounds); a stop or a
/// removal is never refused for the requests in flight. Root is always
/// served: the connection cap stays below the descriptor limit by a reserve,
/// and a spare descriptor lets root's connection in even when the process has
/// run out; the listening socket is never lost.
class TunnelHost : public QObject, public HostEvents {
    Q_OBJECT
public:
    struct Settings {
        /// The group whose members may use the host besides root.
        QString group = QStringLiteral("keldrix");
        HostBounds bounds;
    };

    /// listen() found the descriptor limit too low to leave the group's
    /// members a single connection.
    class DescriptorFloor : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit TunnelHost(QObject *parent = nullptr);
    explicit TunnelHost(Settings settings, QObject *parent = nullptr);
    ~TunnelHost() override;

    /// Adds a module. Throws std::logic_error when one of its request names is taken.
    void addModule(std::shared_ptr<HostModule> module);

    /// Listens on `socketPath`, replacing a stale socket file, owned by root
    /// and the host's group, mode 0660. Throws DescriptorFloor when the
    /// descriptor limit leaves members no connection, std::runtime_error when
    /// it cannot listen.
    void listen(const QString &socketPath);

    /// Publishes only a change: a body equal to the last one published for
    /// the same event, owner and profile is dropped. A subscriber that has
    /// not read its earlier events gets the newest of each instead of all.
    void publish(const QString &event, const QJsonObject &body, uid_t owner) override;

    /// Lets every module prepare for sleep, then returns.
    QCoro::Task<void> systemWillSleep();
    void systemDidWake();

    int connectionCount() const { return int(m_connections.size()); }

private:
    struct Connection {
        QPointer<hostlink::FrameChannel> channel;
        Caller caller;
        bool subscribed = false;
        int requestsInFlight = 0;
        /// Frames of this connection's requests read and not yet answered.
        qint64 requestBytes = 0;
    };
    /// What one uid holds; kept while it has connections or requests in flight.
    struct User {
        QList<hostlink::FrameChannel *> connections;
        int requestsInFlight = 0;
        /// Frames of its requests not yet answered, those of closed connections included.
        qint64 requestBytes = 0;
    };

    void acceptPending();
    void pauseAccepting();
    /// Takes one waiting connection in the place of the spare descriptor;
    /// false when there is no spare or nobody waits.
    bool acceptWithSpare();
    void admit(int descriptor);
    /// Sends the refusal to a caller the host does not serve and hangs up,
    /// reading what the caller sent first so that the refusal is not lost.
    void refuse(int descriptor);
    void forget(hostlink::FrameChannel *channel);
    /// Drops the record of `uid` once it holds nothing.
    void releaseUser(uid_t uid);
    /// Bytes a connection holds: socket and codec bytes and its requests' frames.
    qint64 heldBytes(const Connection &connection) const;
    qint64 heldBytesOf(uid_t uid) const;
    hostlink::FrameChannel *largestConnectionOf(uid_t uid) const;
    /// Closes connections of users other than root while `uid` holds more than
    /// its budget, or all of them more than the machine-wide cap.
    void enforceBudgets(uid_t uid);
    QCoro::Task<void> dispatch(hostlink::FrameChannel *channel, qint64 id, QString name, QJsonObject body);

    Settings m_settings;
    HostAccess m_access;
    int m_listener = -1;
    QByteArray m_socketFile;
    std::pair<dev_t, ino_t> m_socketFileId {};
    QSocketNotifier *m_acceptNotifier = nullptr;
    /// Resumes accepting after the process ran out of descriptors.
    QTimer *m_acceptPause = nullptr;
    /// Held open to be given up when accept() finds the process out of descriptors.
    int m_spareDescriptor = -1;
    /// maxConnections, lowered to what the descriptor limit allows.
    int m_connectionCap = 0;
    quint64 m_lastConnection = 0;
    /// Open connections of users other than root.
    int m_othersThanRoot = 0;
    /// Refused sockets still read from before they are closed.
    std::vector<RefusalDrain *> m_refusalDrains;
    QHash<uid_t, User> m_users;
    std::vector<std::shared_ptr<HostModule>> m_modules;
    QHash<QString, HostModule *> m_routes;
    QHash<hostlink::FrameChannel *, Connection> m_connections;
    FrameScheduler *m_scheduler;
    /// The body last published for each event, owner and profile.
    QHash<QString, QJsonObject> m_lastPublished;
};

} // namespace kx::tunneld
