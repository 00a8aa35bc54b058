#pragma once

#include "platform/tunneld/Caller.h"
#include "platform/tunneld/HostEvents.h"
#include "platform/tunneld/HostModule.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QLocalServer;

namespace kx::hostlink {
class FrameChannel;
}

namespace kx::tunneld {

/// The host's socket: accepts application connections, learns each caller
/// from its peer credentials, routes requests to the modules by name and
/// pushes events to subscribed connections. A connection that breaks the
/// protocol is closed; the host and every other connection go on.
class TunnelHost : public QObject, public HostEvents {
    Q_OBJECT
public:
    explicit TunnelHost(QObject *parent = nullptr);
    ~TunnelHost() override;

    /// Adds a module. Throws std::logic_error when one of its request names is taken.
    void addModule(std::shared_ptr<HostModule> module);

    /// Listens on `socketPath`, replacing a stale socket file. The socket is
    /// open to every local user; each request is checked against its caller.
    /// Throws std::runtime_error when it cannot listen.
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

    void onNewConnection();
    QCoro::Task<void> dispatch(hostlink::FrameChannel *channel, qint64 id, QString name, QJsonObject body);

    QLocalServer *m_server = nullptr;
    std::vector<std::shared_ptr<HostModule>> m_modules;
    QHash<QString, HostModule *> m_routes;
    QHash<hostlink::FrameChannel *, Connection> m_connections;
};

} // namespace kx::tunneld
