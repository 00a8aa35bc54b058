#include "platform/hostlink/HostClient.h"

#include "platform/async/Detach.h"
#include "platform/async/Latch.h"
#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/Protocol.h"

#include <QCoroLocalSocket>
#include <QLocalSocket>

namespace kx::hostlink {

namespace {
constexpr auto kConnectTimeout = std::chrono::seconds(5);

/// A call or connect that outlived its client.
PlatformError clientGone()
{
    return PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("client gone"));
}
} // namespace

HostClient &HostClient::shared()
{
    static HostClient *client = new HostClient(defaultSocketPath());
    return *client;
}

QString HostClient::defaultSocketPath()
{
    const auto configured = qEnvironmentVariable(kSocketPathVariable.toLatin1().constData());
    return configured.isEmpty() ? kDefaultSocketPath : configured;
}

HostClient::HostClient(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{ }

HostClient::~HostClient() = default;

bool HostClient::isConnected() const
{
    return m_channel && m_channel->isOpen();
}

/// One connect to the host and its subscribe, which every caller that needs the link waits for.
struct ConnectRound {
    Latch done;
    /// The socket is connected and its channel made; its subscribe may still be unanswered.
    Latch linked;
    std::optional<PlatformError> failure;
};

std::shared_ptr<ConnectRound> HostClient::roundUnderWay()
{
    if (m_round)
        return m_round;
    auto round = std::make_shared<ConnectRound>();
    m_round = round;
    // Runs up to its first wait now: a host that is not running has refused (and ended the round) by its
    // return.
    detach(this, connectRound(round), "tunnel host connect");
    return round;
}

QCoro::Task<void> HostClient::ensureConnected(CancelToken token)
{
    token.check();
    if (isConnected() && !m_round)
        co_return;
    QPointer<HostClient> self(this);
    // A caller's cancel ends its own wait, not the connect the others wait for.
    const std::shared_ptr<ConnectRound> round = roundUnderWay();
    if (!round->done.isOpen()) {
        auto woken = std::make_shared<Latch>();
        connect(&round->done, &Latch::opened, woken.get(), &Latch::open);
        if (CancelSource *source = token.source())
            connect(source, &CancelSource::cancelled, woken.get(), &Latch::open);
        co_await woken->wait();
    }
    token.check();
    if (!self)
        throw clientGone();
    if (round->failure)
        throw *round->failure;
}

QCoro::Task<void> HostClient::connectRound(std::shared_ptr<ConnectRound> round)
{
    QPointer<HostClient> self(this);
    const auto finish = [&](std::optional<PlatformError> failure) {
        round->failure = std::move(failure);
        if (self && m_round == round)
            m_round.reset();
        round->linked.open();
        round->done.open();
    };
    if (m_channel)
        m_channel->deleteLater();
    auto *socket = new QLocalSocket;
    socket->connectToServer(m_socketPath);
    // A host that is not running (no socket, or a stale one) refuses at once and leaves the socket
    // unconnected: only a connection still under way is worth waiting for.
    const bool connected = socket->state() == QLocalSocket::ConnectedState
        || (socket->state() == QLocalSocket::ConnectingState
            && co_await qCoro(socket).waitForConnected(kConnectTimeout));
    if (!self) {
        delete socket;
        finish(clientGone());
        co_return;
    }
    if (!connected && socket->error() == QLocalSocket::SocketAccessError) {
        delete socket;
        // The socket is open to root and the host's group only.
        finish(PlatformError(HostError::domain, HostError::notInGroup,
            QStringLiteral("the tunnel host serves only root and members of its group "
                           "(keldrix); ask an administrator to add you and log in again")));
        co_return;
    }
    if (!connected) {
        const QString reason = socket->errorString();
        delete socket;
        finish(PlatformError(
            HostError::domain, HostError::notConnected, QStringLiteral("tunnel host not reachable: ") + reason));
        co_return;
    }
    QPointer<FrameChannel> channel = new FrameChannel(socket, this);
    m_channel = channel;
    m_socket = socket;
    // A host that does not serve this user says why in one event and hangs up.
    auto refusal = std::make_shared<std::optional<PlatformError>>();
    connect(channel, &FrameChannel::eventReceived, this, [refusal](const QString &name, const QJsonObject &body) {
        if (name == event::refused)
            *refusal = PlatformError::fromJson(body.value(key::error).toObject());
    });
    connect(channel, &FrameChannel::eventReceived, this, &HostClient::onEvent);
    connect(channel, &FrameChannel::closed, this, &HostClient::linkLost);
    round->linked.open();
    std::optional<PlatformError> failure;
    try {
        co_await channel->request(request::subscribe, {}, waitFor(request::subscribe, {}));
    } catch (const PlatformError &error) {
        failure = *refusal ? **refusal : error;
    }
    if (!self) {
        finish(clientGone());
        co_return;
    }
    // A link that never subscribed is no link: the next call connects again (a host that was stopped
    // gets a fresh connection, not the one whose subscribe it still owes).
    if (failure && channel) {
        channel->disconnect(this);
        channel->close();
        channel->deleteLater();
        if (m_channel == channel)
            m_channel = nullptr;
    }
    finish(std::move(failure));
}

FrameChannel::Wait HostClient::waitFor(const QString &request, CancelToken token) const
{
    const Duration deadline = request == personal::request::remove ? personalRemoveDeadline : requestDeadline;
    return FrameChannel::Wait { .deadline = deadline, .clock = m_deadlineClock, .token = std::move(token) };
}

QCoro::Task<QJsonObject> HostClient::call(QString request, QJsonObject body, CancelToken token)
{
    co_return (co_await exchange(std::move(request), std::move(body), std::move(token))).result;
}

QCoro::Task<FrameChannel::Reply> HostClient::exchange(QString request, QJsonObject body, CancelToken token)
{
    co_await ensureConnected(token);
    QPointer<FrameChannel> channel = m_channel;
    if (!channel)
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
    co_return co_await channel->exchange(request, body, waitFor(request, std::move(token)));
}

QCoro::Task<QJsonObject> HostClient::callAtOnce(QString request, QJsonObject body)
{
    QPointer<HostClient> self(this);
    if (!isConnected()) {
        const std::shared_ptr<ConnectRound> round = roundUnderWay();
        if (!round->linked.isOpen()) {
            // A Latch the waiter holds: the round's own may go with the round.
            auto woken = std::make_shared<Latch>();
            connect(&round->linked, &Latch::opened, woken.get(), &Latch::open);
            co_await woken->wait();
        }
        if (!self)
            throw clientGone();
        if (round->failure)
            throw *round->failure;
    }
    QPointer<FrameChannel> channel = m_channel;
    if (!channel || !channel->isOpen())
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
    co_return co_await channel->request(request, body, waitFor(request, {}));
}

bool HostClient::flush(Duration bound)
{
    QLocalSocket *socket = m_socket;
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return true;
    socket->flush();
    const auto limit = std::chrono::steady_clock::now() + bound;
    while (socket->bytesToWrite() > 0) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !socket->waitForBytesWritten(int(left.count())))
            break;
    }
    return socket->bytesToWrite() == 0;
}

void HostClient::onEvent(const QString &name, const QJsonObject &body)
{
    emit eventReceived(name, body);
    if (name != event::tunnelStatus)
        return;
    const auto identifier = body.value(key::identifier).toString();
    const auto state = ConnectionState::fromJson(body);
    emit tunnelStatusChanged(identifier, state);
    VPNStatusNotice { identifier, state.status, state.connectedDate }.post();
}

QCoro::Task<ProviderStatus> HostClient::providerStatus(QString bundleIdentifier)
{
    QJsonObject body;
    body.insert(key::bundleIdentifier, bundleIdentifier);
    const QJsonObject result = co_await call(request::providerStatus, body);
    co_return ProviderStatus::fromJson(result);
}

QCoro::Task<QString> HostClient::sharedDirectory(QString applicationIdentifier)
{
    QJsonObject body;
    body.insert(key::name, applicationIdentifier);
    const QJsonObject result = co_await call(request::sharedDirectory, body);
    co_return result.value(key::path).toString();
}

} // namespace kx::hostlink
