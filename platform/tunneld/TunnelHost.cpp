#include "platform/tunneld/TunnelHost.h"

#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/Protocol.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <stdexcept>
#include <sys/socket.h>

namespace kx::tunneld {

using namespace hostlink;

TunnelHost::TunnelHost(QObject *parent)
    : QObject(parent)
{ }

TunnelHost::~TunnelHost() = default;

void TunnelHost::addModule(std::shared_ptr<HostModule> module)
{
    const auto names = module->requestNames();
    for (const auto &name : names)
        if (m_routes.contains(name) || name == request::subscribe)
            throw std::logic_error("request name taken: " + name.toStdString());
    for (const auto &name : names)
        m_routes.insert(name, module.get());
    m_modules.push_back(std::move(module));
}

void TunnelHost::listen(const QString &socketPath)
{
    const QString directory = QFileInfo(socketPath).absolutePath();
    if (!QDir().mkpath(directory))
        throw std::runtime_error("cannot create socket directory " + directory.toStdString());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::WorldAccessOption);
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath))
        throw std::runtime_error(
            "cannot listen on " + socketPath.toStdString() + ": " + m_server->errorString().toStdString());
    connect(m_server, &QLocalServer::newConnection, this, &TunnelHost::onNewConnection);
}

void TunnelHost::onNewConnection()
{
    while (auto *socket = m_server->nextPendingConnection()) {
        ucred credentials {};
        socklen_t length = sizeof(credentials);
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
            qWarning() << "dropping a connection without peer credentials";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *channel = new FrameChannel(socket, this);
        m_connections.insert(
            channel, Connection { channel, Caller { credentials.uid, credentials.gid, credentials.pid } });
        connect(channel, &FrameChannel::requestReceived, this,
            [this, channel](
                qint64 id, const QString &name, const QJsonObject &body) { dispatch(channel, id, name, body); });
        connect(channel, &FrameChannel::eventReceived, channel, [channel](const QString &, const QJsonObject &) {
            // Applications send no events; one that does is not speaking this protocol.
            channel->close();
        });
        connect(channel, &FrameChannel::closed, this, [this, channel] {
            m_connections.remove(channel);
            channel->deleteLater();
        });
    }
}

QCoro::Task<void> TunnelHost::dispatch(FrameChannel *channel, qint64 id, QString name, QJsonObject body)
{
    QPointer<FrameChannel> guard(channel);
    const auto connection = m_connections.find(channel);
    if (connection == m_connections.end())
        co_return;
    const Caller caller = connection->caller;
    if (name == request::subscribe) {
        connection->subscribed = true;
        channel->reply(id);
        co_return;
    }
    HostModule *module = m_routes.value(name);
    if (!module) {
        channel->replyError(id, PlatformError(HostError::domain, HostError::unknownRequest, name));
        co_return;
    }
    std::optional<PlatformError> failure;
    QJsonObject result;
    try {
        result = co_await module->handle(name, body, caller);
    } catch (const PlatformError &error) {
        failure = error;
    } catch (const std::exception &error) {
        qWarning().noquote() << "request" << name << "failed inside the host:" << error.what();
        failure = PlatformError(HostError::domain, HostError::internalFailure, QString::fromUtf8(error.what()));
    }
    if (!guard)
        co_return; // the caller hung up meanwhile
    if (failure)
        guard->replyError(id, *failure);
    else
        guard->reply(id, result);
}

void TunnelHost::publish(const QString &event, const QJsonObject &body, uid_t owner)
{
    for (const auto &connection : std::as_const(m_connections)) {
        if (connection.subscribed && connection.channel && connection.caller.mayAccess(owner))
            connection.channel->sendEvent(event, body);
    }
}

QCoro::Task<void> TunnelHost::systemWillSleep()
{
    const auto modules = m_modules;
    for (const auto &module : modules)
        co_await module->willSleep();
}

void TunnelHost::systemDidWake()
{
    for (const auto &module : m_modules)
        module->didWake();
}

} // namespace kx::tunneld
