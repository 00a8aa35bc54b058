#pragma once

#include "platform/tunneld/Caller.h"
#include "platform/tunneld/HostAccess.h"
#include "platform/tunneld/HostEvents.h"
#include "platform/tunneld/HostModule.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <sys/types.h>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace kx::hostlink {
class FrameChannel;
}

namespace kx::tunneld {

/// The host's socket: accepts application connections, learns each caller
/// from its peer credentials, routes requests to the modules by name and
/// pushes events to subscribed connections. A connection that breaks the
/// protocol is closed; the host and every other connection go on.
///
/// Only root and members of the host's group may use it: the socket is
/// root:group 0660 and every connection is checked again from its peer
/// credentials; anyone else gets the refusal and is hung up on before a byte
/// of theirs is read. Each user has a bounded number of connections, each
/// connection a bounded amount of unsent replies, and all users but root
/// together a bounded number of connections and of buffered bytes. Root is
/// always served: the connection cap stays below the descriptor limit by a
/// reserve, and a spare descriptor lets root's connection in even when the
/// process has run out; the listening socket is never lost.
class TunnelHost : public QObject, public HostEvents {
    Q_OBJECT
public:
    struct Settings {
        /// The group whose members may use the host besides root.
        QString group = QStringLiteral("keldrix");
        /// Open connections one user may hold; more are closed at once.
        int maxConnectionsPerUser = 32;
        /// Unsent bytes a connection may pile up before it is dropped.
        qint64 writeLimit = 4 << 20;
        /// Open connections of all users but root together; more are closed at once.
        int maxConnections = 384;
        /// Descriptors kept from other users' connections for root's and the
        /// host's own (providers, their links, files): the connection cap is
        /// lowered to the process's descriptor limit less this.
        int descriptorReserve = 128;
        /// Bytes all connections but root's may hold together (frames read in
        /// part, replies not yet sent); the connection that passes it is closed.
        qint64 maxBufferedBytes = 64 << 20;
    };

    explicit TunnelHost(QObject *parent = nullptr);
    explicit TunnelHost(Settings settings, QObject *parent = nullptr);
    ~TunnelHost() override;

    /// Adds a module. Throws std::logic_error when one of its request names is taken.
    void addModule(std::shared_ptr<HostModule> module);

    /// Listens on `socketPath`, replacing a stale socket file, owned by root
    /// and the host's group, mode 0660. Throws std::runtime_error when it cannot listen.
    void listen(const QString &socketPath);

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
    };

    void acceptPending();
    void pauseAccepting();
    /// Takes one waiting connection in the place of the spare descriptor;
    /// false when there is no spare or nobody waits.
    bool acceptWithSpare();
    void admit(int descriptor);
    /// Sends the refusal to a caller the host does not serve and hangs up.
    void refuse(int descriptor);
    int connectionsOf(uid_t uid) const;
    int connectionsOfOthersThanRoot() const;
    /// Closes `channel` when it is not root's and all but root's hold more than the buffer cap.
    void enforceBufferCap(hostlink::FrameChannel *channel);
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
    std::vector<std::shared_ptr<HostModule>> m_modules;
    QHash<QString, HostModule *> m_routes;
    QHash<hostlink::FrameChannel *, Connection> m_connections;
};

} // namespace kx::tunneld
