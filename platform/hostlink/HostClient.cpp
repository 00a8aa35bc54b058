#include "platform/hostlink/HostClient.h"

#include "platform/async/Latch.h"
#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/Protocol.h"

#include <QCoroLocalSocket>
#include <QLocalSocket>

namespace kx::hostlink {

namespace {
constexpr auto kConnectTimeout = std::chrono::seconds(5);
}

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

QCoro::Task<void> HostClient::ensureConnected()
{
    QPointer<HostClient> self(this);
    while (m_connecting) {
        auto latch = std::make_shared<Latch>();
        connect(this, &HostClient::connectAttemptFinished, latch.get(), &Latch::open);
        co_await latch->wait();
        if (!self)
            throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("client gone"));
    }
    if (isConnected())
        co_return;
    if (m_channel)
        m_channel->deleteLater();
    m_connecting = true;
    auto *socket = new QLocalSocket;
    socket->connectToServer(m_socketPath);
    // A host that is not running (no socket, or a stale one) refuses at once and leaves the socket
    // unconnected: only a connection still under way is worth waiting for.
    const bool connected = socket->state() == QLocalSocket::ConnectedState
        || (socket->state() == QLocalSocket::ConnectingState
            && co_await qCoro(socket).waitForConnected(kConnectTimeout));
    if (!self) {
        delete socket;
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("client gone"));
    }
    std::optional<PlatformError> failure;
    if (!connected && socket->error() == QLocalSocket::SocketAccessError) {
        // The socket is open to root and the host's group only.
        failure = PlatformError(HostError::domain, HostError::notInGroup,
            QStringLiteral("the tunnel host serves only root and members of its group "
                           "(keldrix); ask an administrator to add you and log in again"));
        delete socket;
    } else if (!connected) {
        failure = PlatformError(HostError::domain, HostError::notConnected,
            QStringLiteral("tunnel host not reachable: ") + socket->errorString());
        delete socket;
    } else {
        m_channel = new FrameChannel(socket, this);
        // A host that does not serve this user says why in one event and hangs up.
        auto refusal = std::make_shared<std::optional<PlatformError>>();
        connect(m_channel, &FrameChannel::eventReceived, this, [refusal](const QString &name, const QJsonObject &body) {
            if (name == event::refused)
                *refusal = PlatformError::fromJson(body.value(key::error).toObject());
        });
        connect(m_channel, &FrameChannel::eventReceived, this, &HostClient::onEvent);
        connect(m_channel, &FrameChannel::closed, this, &HostClient::linkLost);
        try {
            co_await m_channel->request(request::subscribe);
        } catch (const PlatformError &error) {
            failure = *refusal ? **refusal : error;
        }
        if (!self)
            throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("client gone"));
    }
    m_connecting = false;
    emit connectAttemptFinished();
    if (failure)
        throw *failure;
}

QCoro::Task<QJsonObject> HostClient::call(QString request, QJsonObject body)
{
    co_return (co_await exchange(std::move(request), std::move(body))).result;
}

QCoro::Task<FrameChannel::Reply> HostClient::exchange(QString request, QJsonObject body)
{
    co_await ensureConnected();
    QPointer<FrameChannel> channel = m_channel;
    if (!channel)
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
    co_return co_await channel->exchange(request, body);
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
