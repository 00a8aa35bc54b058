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
/// credentials. Each user has a bounded number of connections, each
/// connection a bounded amount of unsent replies, and running out of
/// descriptors only pauses accepting: the listening socket is never lost.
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
        bool admitted = false;
        bool subscribed = false;
    };

    void acceptPending();
    void admit(int descriptor);
    int connectionsOf(uid_t uid) const;
    QCoro::Task<void> dispatch(hostlink::FrameChannel *channel, qint64 id, QString name, QJsonObject body);

    Settings m_settings;
    HostAccess m_access;
    int m_listener = -1;
    QByteArray m_socketFile;
    std::pair<dev_t, ino_t> m_socketFileId {};
    QSocketNotifier *m_acceptNotifier = nullptr;
    /// Resumes accepting after the process ran out of descriptors.
    QTimer *m_acceptPause = nullptr;
    std::vector<std::shared_ptr<HostModule>> m_modules;
    QHash<QString, HostModule *> m_routes;
    QHash<hostlink::FrameChannel *, Connection> m_connections;
};

} // namespace kx::tunneld
