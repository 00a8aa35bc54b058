#include "platform/tunneld/TunnelHost.h"

#include "platform/async/Detach.h"
#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx::tunneld {

using namespace hostlink;

namespace {
/// How long accepting pauses when the process is out of descriptors.
constexpr int kAcceptPauseMs = 200;
} // namespace

TunnelHost::TunnelHost(QObject *parent)
    : TunnelHost(Settings {}, parent)
{ }

TunnelHost::TunnelHost(Settings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_access(m_settings.group)
{ }

TunnelHost::~TunnelHost()
{
    if (m_spareDescriptor >= 0)
        ::close(m_spareDescriptor);
    if (m_listener < 0)
        return;
    ::close(m_listener);
    // The socket file goes with the host, unless another host has put its own there since.
    struct stat info { };
    if (::stat(m_socketFile.constData(), &info) == 0 && info.st_dev == m_socketFileId.first
        && info.st_ino == m_socketFileId.second)
        ::unlink(m_socketFile.constData());
}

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
    // Made under a temporary name and renamed into place once it listens with
    // its group and mode: whoever finds the socket can use it at once, and
    // nobody reaches it before then.
    const QByteArray path = QFile::encodeName(socketPath);
    const QByteArray temporary = path + ".new-" + QByteArray::number(::getpid());
    sockaddr_un address {};
    if (size_t(temporary.size()) >= sizeof(address.sun_path))
        throw std::runtime_error("socket path too long: " + socketPath.toStdString());
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, temporary.constData(), size_t(temporary.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("cannot create the socket: " + std::string(std::strerror(errno)));
    ::unlink(temporary.constData());
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::umask(previousMask);
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.constData());
        throw std::runtime_error("cannot listen on " + socketPath.toStdString() + ": " + reason);
    }
    if (!m_access.groupId())
        qCWarning(lcTunneld).noquote() << "group" << m_access.groupName()
                                       << "does not exist: only root may use the tunnel host";
    else if (::chown(temporary.constData(), ::geteuid(), *m_access.groupId()) != 0
        || ::chmod(temporary.constData(), 0660) != 0)
        qCWarning(lcTunneld).noquote() << "cannot open the socket to group" << m_access.groupName() << ":"
                                       << std::strerror(errno);
    if (::rename(temporary.constData(), path.constData()) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.constData());
        throw std::runtime_error("cannot put the socket at " + socketPath.toStdString() + ": " + reason);
    }
    struct stat info { };
    if (::stat(path.constData(), &info) == 0) {
        m_socketFile = path;
        m_socketFileId = { info.st_dev, info.st_ino };
    }
    m_listener = fd;
    m_connectionCap = m_settings.maxConnections;
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        m_connectionCap = int(std::clamp<qint64>(
            qint64(limit.rlim_cur) - m_settings.descriptorReserve, 0, qint64(m_settings.maxConnections)));
    qCInfo(lcTunneld).noquote() << "serving at most" << m_connectionCap << "connections of users other than root";
    m_spareDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_acceptNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TunnelHost::acceptPending);
    m_acceptPause = new QTimer(this);
    m_acceptPause->setSingleShot(true);
    m_acceptPause->setInterval(kAcceptPauseMs);
    connect(m_acceptPause, &QTimer::timeout, this, [this] {
        m_acceptNotifier->setEnabled(true);
        acceptPending();
    });
}

void TunnelHost::acceptPending()
{
    if (m_spareDescriptor < 0)
        m_spareDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EMFILE:
        case ENFILE:
            // The spare descriptor makes room for one waiting peer.
            if (acceptWithSpare())
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return; // nobody was waiting after all
            pauseAccepting();
            return;
        case ENOBUFS:
        case ENOMEM:
            pauseAccepting();
            return;
        default:
            return; // EAGAIN: nothing more waiting
        }
    }
}

void TunnelHost::pauseAccepting()
{
    // Out of descriptors or memory: the waiting peers stay queued and the
    // listening socket stays open; try again shortly.
    if (!m_acceptPause->isActive())
        qCWarning(lcTunneld).noquote() << "accepting paused:" << std::strerror(errno);
    m_acceptNotifier->setEnabled(false);
    m_acceptPause->start();
}

bool TunnelHost::acceptWithSpare()
{
    if (m_spareDescriptor < 0)
        return false;
    ::close(m_spareDescriptor);
    m_spareDescriptor = -1;
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        m_spareDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        errno = error;
        return false;
    }
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == 0) {
        // Root takes the spare's place; a new spare is made once descriptors free up.
        admit(fd);
        return true;
    }
    // Anyone else is hung up on: in their place root could not have been let in.
    ::close(fd);
    m_spareDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

int TunnelHost::connectionsOf(uid_t uid) const
{
    int count = 0;
    for (const auto &connection : m_connections)
        count += connection.caller.uid == uid ? 1 : 0;
    return count;
}

int TunnelHost::connectionsOfOthersThanRoot() const
{
    return int(m_connections.size()) - connectionsOf(0);
}

void TunnelHost::refuse(int descriptor)
{
    const PlatformError refusal(HostError::domain, HostError::notInGroup, m_access.refusal());
    const QByteArray frame = FrameCodec::encode(
        QJsonObject { { kEvent, event::refused }, { kBody, QJsonObject { { key::error, refusal.toJson() } } } });
    // Nothing the peer sent is read: it goes with the socket. A peer that does
    // not even leave room for the refusal is not waited for.
    [[maybe_unused]] const auto sent
        = ::send(descriptor, frame.constData(), size_t(frame.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(descriptor);
}

void TunnelHost::admit(int descriptor)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        qCWarning(lcTunneld) << "dropping a connection without peer credentials";
        ::close(descriptor);
        return;
    }
    if (!m_access.allows(credentials.uid, credentials.gid)) {
        refuse(descriptor);
        return;
    }
    if (credentials.uid != 0 && connectionsOfOthersThanRoot() >= m_connectionCap) {
        qCWarning(lcTunneld).noquote() << "users other than root hold" << m_connectionCap
                                       << "connections already: closing one of user" << credentials.uid;
        ::close(descriptor);
        return;
    }
    if (connectionsOf(credentials.uid) >= m_settings.maxConnectionsPerUser) {
        qCWarning(lcTunneld).noquote() << "user" << credentials.uid << "holds" << m_settings.maxConnectionsPerUser
                                       << "connections already: closing another";
        ::close(descriptor);
        return;
    }
    auto *socket = new QLocalSocket;
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    auto *channel = new FrameChannel(socket, this);
    channel->setWriteLimit(m_settings.writeLimit);
    const Caller caller {
        .uid = credentials.uid, .gid = credentials.gid, .pid = credentials.pid, .connection = ++m_lastConnection
    };
    m_connections.insert(channel, Connection { .channel = channel, .caller = caller });
    // Connected after the channel's own reading: by now it holds what it read.
    connect(socket, &QLocalSocket::readyRead, this, [this, channel] { enforceBufferCap(channel); });
    connect(channel, &FrameChannel::requestReceived, this,
        [this, channel](qint64 id, const QString &name, const QJsonObject &body) {
            detach(this, dispatch(channel, id, name, body), "host request");
        });
    connect(channel, &FrameChannel::eventReceived, channel, [channel](const QString &, const QJsonObject &) {
        // Applications send no events; one that does is not speaking this protocol.
        channel->close();
    });
    connect(channel, &FrameChannel::closed, this, [this, channel] {
        m_connections.remove(channel);
        channel->deleteLater();
    });
}

void TunnelHost::enforceBufferCap(FrameChannel *channel)
{
    const auto connection = m_connections.constFind(channel);
    if (connection == m_connections.cend() || connection->caller.isRoot())
        return;
    qint64 total = 0;
    for (const auto &other : std::as_const(m_connections))
        if (!other.caller.isRoot() && other.channel)
            total += other.channel->bufferedBytes();
    if (total <= m_settings.maxBufferedBytes)
        return;
    qCWarning(lcTunneld).noquote() << "connections of users other than root hold" << total
                                   << "bytes: closing one of user" << connection->caller.uid;
    channel->close();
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
        qCWarning(lcTunneld).noquote() << "request" << name << "failed inside the host:" << error.what();
        failure = PlatformError(HostError::domain, HostError::internalFailure, QString::fromUtf8(error.what()));
    }
    if (!guard)
        co_return; // the caller hung up meanwhile
    if (failure)
        guard->replyError(id, *failure);
    else
        guard->reply(id, result);
    if (guard)
        enforceBufferCap(guard);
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
