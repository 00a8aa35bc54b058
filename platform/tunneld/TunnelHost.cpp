#include "platform/tunneld/TunnelHost.h"

#include "platform/async/Detach.h"
#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/PersonalProtocol.h"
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
#include <functional>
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
/// Things whose last published state is kept, to publish only a change.
constexpr qsizetype kMaxPublishedKeys = 4096;
/// Refused peers read from at once, for how long each and how much.
constexpr int kRefusalsDraining = 16;
constexpr int kRefusalDrainMs = 200;
constexpr qint64 kRefusalDrainBytes = 64 * 1024;
} // namespace

/// A refused peer's socket after the refusal: what the peer sends is read and
/// dropped until it hangs up, for at most kRefusalDrainMs and kRefusalDrainBytes.
class RefusalDrain : public QObject {
public:
    RefusalDrain(int descriptor, QObject *parent)
        : QObject(parent)
        , m_descriptor(descriptor)
        , m_notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this, &RefusalDrain::drain);
        QTimer::singleShot(kRefusalDrainMs, this, &RefusalDrain::finish);
    }
    ~RefusalDrain() override { closeSocket(); }

    /// Runs once, as the socket is closed.
    void onDone(std::function<void()> done) { m_done = std::move(done); }

    /// Reads what has come; closes the socket once the peer hung up or sent too much.
    void drain()
    {
        char buffer[4096];
        while (m_descriptor >= 0) {
            const auto count = ::recv(m_descriptor, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (count > 0) {
                m_drained += count;
                if (m_drained < kRefusalDrainBytes)
                    continue;
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            finish(); // hung up, failed or sent too much
        }
    }

private:
    void finish()
    {
        if (m_descriptor < 0)
            return;
        closeSocket();
        deleteLater();
    }
    void closeSocket()
    {
        if (m_descriptor < 0)
            return;
        delete std::exchange(m_notifier, nullptr);
        ::close(std::exchange(m_descriptor, -1));
        if (auto done = std::exchange(m_done, nullptr))
            done();
    }

    int m_descriptor;
    QSocketNotifier *m_notifier;
    std::function<void()> m_done;
    qint64 m_drained = 0;
};

TunnelHost::TunnelHost(QObject *parent)
    : TunnelHost(Settings {}, parent)
{ }

TunnelHost::TunnelHost(Settings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_access(m_settings.group)
    , m_scheduler(new FrameScheduler(m_settings.bounds.framesPerTurn, this))
{ }

TunnelHost::~TunnelHost()
{
    for (auto *drain : std::exchange(m_refusalDrains, {}))
        delete drain;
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
    const HostBounds &bounds = m_settings.bounds;
    m_connectionCap = bounds.maxConnections;
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        m_connectionCap = int(
            std::clamp<qint64>(qint64(limit.rlim_cur) - bounds.descriptorReserve, 0, qint64(bounds.maxConnections)));
    if (m_connectionCap < 1)
        throw DescriptorFloor(QStringLiteral("the descriptor limit of %1 leaves members of the group \"%2\" no "
                                             "connection: the host keeps %3 descriptors for root and its own work, "
                                             "so the limit must be above that (LimitNOFILE in the service unit)")
                                  .arg(qint64(limit.rlim_cur))
                                  .arg(m_access.groupName())
                                  .arg(bounds.descriptorReserve)
                                  .toStdString());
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
    // A batch per wake-up, then back to the event loop: the socket stays
    // readable while more wait, so the rest come on the next turn, after the
    // requests of the connections already open.
    for (int taken = 0; taken < m_settings.bounds.acceptBatch; ++taken) {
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

void TunnelHost::refuse(int descriptor)
{
    const PlatformError refusal(HostError::domain, HostError::notInGroup, m_access.refusal());
    const QByteArray frame = FrameCodec::encode(
        QJsonObject { { kEvent, event::refused }, { kBody, QJsonObject { { key::error, refusal.toJson() } } } });
    // A peer that does not even leave room for the refusal is not waited for.
    [[maybe_unused]] const auto sent
        = ::send(descriptor, frame.constData(), size_t(frame.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    // Closed with the peer's request unread, the socket would be reset, and a
    // peer still writing would lose the refusal with it. So the host says it
    // is done and reads what the peer sends until it hangs up, a few at a
    // time and each briefly; past that, it closes at once.
    ::shutdown(descriptor, SHUT_WR);
    // Peers that hung up since the event loop last looked make room first: a
    // batch of accepts can refuse one caller connecting again and again.
    if (m_refusalDrains.size() >= kRefusalsDraining) {
        const auto drains = m_refusalDrains;
        for (auto *drain : drains)
            drain->drain();
    }
    if (m_refusalDrains.size() >= kRefusalsDraining) {
        ::close(descriptor);
        return;
    }
    auto *drain = new RefusalDrain(descriptor, this);
    m_refusalDrains.push_back(drain);
    drain->onDone([this, drain] { std::erase(m_refusalDrains, drain); });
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
    if (!m_access.allows(credentials.uid)) {
        refuse(descriptor);
        return;
    }
    const uid_t uid = credentials.uid;
    // Root's connections are bounded only by the descriptors the cap leaves.
    if (uid != 0) {
        if (m_othersThanRoot >= m_connectionCap) {
            qCWarning(lcTunneld).noquote()
                << "users other than root hold" << m_connectionCap << "connections already: closing one of user" << uid;
            ::close(descriptor);
            return;
        }
        const auto user = m_users.constFind(uid);
        if (user != m_users.cend() && user->connections.size() >= m_settings.bounds.maxConnectionsPerUser) {
            qCWarning(lcTunneld).noquote() << "user" << uid << "holds" << m_settings.bounds.maxConnectionsPerUser
                                           << "connections already: closing another";
            ::close(descriptor);
            return;
        }
    }
    auto *socket = new QLocalSocket;
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    auto *channel = new FrameChannel(socket, this);
    channel->setWriteLimit(m_settings.bounds.writeLimit);
    m_scheduler->add(channel, credentials.uid);
    const Caller caller {
        .uid = credentials.uid, .gid = credentials.gid, .pid = credentials.pid, .connection = ++m_lastConnection
    };
    m_connections.insert(channel, Connection { .channel = channel, .caller = caller });
    m_users[uid].connections.append(channel);
    if (uid != 0)
        ++m_othersThanRoot;
    // Connected after the channel's own reading: by now it holds what it read.
    connect(socket, &QLocalSocket::readyRead, this, [this, uid] { enforceBudgets(uid); });
    connect(channel, &FrameChannel::requestReceived, this,
        [this, channel](qint64 id, const QString &name, const QJsonObject &body) {
            detach(this, dispatch(channel, id, name, body), "host request");
        });
    connect(channel, &FrameChannel::eventReceived, channel, [channel](const QString &, const QJsonObject &) {
        // Applications send no events; one that does is not speaking this protocol.
        channel->close();
    });
    connect(channel, &FrameChannel::closed, this, [this, channel] {
        forget(channel);
        channel->deleteLater();
    });
}

void TunnelHost::forget(FrameChannel *channel)
{
    const auto connection = m_connections.constFind(channel);
    if (connection == m_connections.cend())
        return;
    const uid_t uid = connection->caller.uid;
    m_connections.erase(connection);
    if (uid != 0)
        --m_othersThanRoot;
    const auto user = m_users.find(uid);
    if (user != m_users.end())
        user->connections.removeOne(channel);
    releaseUser(uid);
}

void TunnelHost::releaseUser(uid_t uid)
{
    const auto user = m_users.constFind(uid);
    if (user != m_users.cend() && user->connections.isEmpty() && user->requestsInFlight == 0)
        m_users.erase(user);
}

qint64 TunnelHost::heldBytes(const Connection &connection) const
{
    return (connection.channel ? connection.channel->bufferedBytes() : 0) + connection.requestBytes;
}

qint64 TunnelHost::heldBytesOf(uid_t uid) const
{
    const auto user = m_users.constFind(uid);
    if (user == m_users.cend())
        return 0;
    // Request frames are counted with the user, so those of closed connections still count.
    qint64 held = user->requestBytes;
    for (auto *channel : user->connections) {
        const auto connection = m_connections.constFind(channel);
        if (connection != m_connections.cend() && connection->channel)
            held += connection->channel->bufferedBytes();
    }
    return held;
}

FrameChannel *TunnelHost::largestConnectionOf(uid_t uid) const
{
    const auto user = m_users.constFind(uid);
    if (user == m_users.cend())
        return nullptr;
    FrameChannel *largest = nullptr;
    qint64 largestHeld = -1;
    for (auto *channel : user->connections) {
        const auto connection = m_connections.constFind(channel);
        if (connection == m_connections.cend())
            continue;
        const qint64 held = heldBytes(*connection);
        if (held > largestHeld) {
            largest = channel;
            largestHeld = held;
        }
    }
    return largest;
}

void TunnelHost::enforceBudgets(uid_t uid)
{
    if (uid == 0)
        return;
    const HostBounds &bounds = m_settings.bounds;
    // The user's own budget: its largest connections go until it is back under.
    for (;;) {
        const qint64 held = heldBytesOf(uid);
        if (held <= bounds.userBufferedBytes)
            break;
        FrameChannel *largest = largestConnectionOf(uid);
        if (!largest)
            break;
        qCWarning(lcTunneld).noquote() << "user" << uid << "holds" << held << "bytes: closing its largest connection";
        largest->close();
    }
    // The machine-wide cap: the user holding the most loses its largest
    // connection. Over the cap, that user holds more than the cap shared out
    // among the users holding bytes, so nobody within a fair share loses one.
    for (;;) {
        qint64 total = 0;
        uid_t heaviest = 0;
        qint64 heaviestHeld = 0;
        for (auto user = m_users.cbegin(); user != m_users.cend(); ++user) {
            if (user.key() == 0)
                continue;
            const qint64 held = heldBytesOf(user.key());
            total += held;
            if (held > heaviestHeld) {
                heaviest = user.key();
                heaviestHeld = held;
            }
        }
        if (total <= bounds.maxBufferedBytes)
            break;
        FrameChannel *largest = largestConnectionOf(heaviest);
        if (!largest)
            break;
        qCWarning(lcTunneld).noquote() << "connections of users other than root hold" << total
                                       << "bytes: closing the largest of user" << heaviest << "who holds"
                                       << heaviestHeld;
        largest->close();
    }
}

QCoro::Task<void> TunnelHost::dispatch(FrameChannel *channel, qint64 id, QString name, QJsonObject body)
{
    QPointer<TunnelHost> self(this);
    QPointer<FrameChannel> guard(channel);
    const auto connection = m_connections.find(channel);
    if (connection == m_connections.end())
        co_return;
    const Caller caller = connection->caller;
    const qint64 frameBytes = channel->currentFrameBytes();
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
    const HostBounds &bounds = m_settings.bounds;
    User &user = m_users[caller.uid];
    // A stop only joins the one teardown of its tunnel, and a removal takes the tunnel down with its file: a
    // caller whose other requests wait is never kept from either. Each still counts while in flight.
    const bool stop = name == request::stop || name == request::remove || name == personal::request::stop
        || name == personal::request::remove;
    if (!stop
        && (connection->requestsInFlight >= bounds.requestsPerConnection
            || (!caller.isRoot() && user.requestsInFlight >= bounds.requestsPerUser))) {
        // Nothing is parked: the body goes with this frame.
        const bool connectionFull = connection->requestsInFlight >= bounds.requestsPerConnection;
        channel->replyError(id,
            PlatformError(HostError::domain, HostError::limitExceeded,
                connectionFull ? QStringLiteral("this connection has %1 requests waiting for their replies already; "
                                                "send more once they are answered")
                                     .arg(bounds.requestsPerConnection)
                               : QStringLiteral("your connections have %1 requests waiting for their replies "
                                                "already; send more once they are answered")
                                     .arg(bounds.requestsPerUser)));
        co_return;
    }
    ++connection->requestsInFlight;
    connection->requestBytes += frameBytes;
    ++user.requestsInFlight;
    user.requestBytes += frameBytes;
    const auto release = [this, guard, uid = caller.uid, frameBytes] {
        if (guard) {
            const auto open = m_connections.find(guard.data());
            if (open != m_connections.end()) {
                --open->requestsInFlight;
                open->requestBytes -= frameBytes;
            }
        }
        const auto held = m_users.find(uid);
        if (held != m_users.end()) {
            --held->requestsInFlight;
            held->requestBytes -= frameBytes;
        }
        releaseUser(uid);
    };
    // The request's frame counts towards its user's budget from here: over
    // it, the user's largest connections go, this one too when that is not enough.
    enforceBudgets(caller.uid);
    if (!guard || !guard->isOpen()) {
        release();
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
    if (!self)
        co_return; // the host is going down
    release();
    if (!guard)
        co_return; // the caller hung up meanwhile
    if (failure)
        guard->replyError(id, *failure);
    else
        guard->reply(id, result);
    enforceBudgets(caller.uid);
}

void TunnelHost::publish(const QString &event, const QJsonObject &body, uid_t owner)
{
    // One key per thing reported: the event, its owner and the profile it is about.
    const QString key
        = event + QLatin1Char('/') + QString::number(owner) + QLatin1Char('/') + body.value(key::identifier).toString();
    const auto last = m_lastPublished.constFind(key);
    if (last != m_lastPublished.cend() && *last == body)
        return; // nothing changed
    // Forgetting only costs one event repeated once per key; profiles come and go, the memory does not grow.
    if (m_lastPublished.size() >= kMaxPublishedKeys)
        m_lastPublished.clear();
    m_lastPublished.insert(key, body);
    for (const auto &connection : std::as_const(m_connections)) {
        if (connection.subscribed && connection.channel && connection.caller.mayAccess(owner))
            connection.channel->postEvent(key, event, body);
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
