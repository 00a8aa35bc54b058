/*
 * Runs a provider's end of the host link over an inherited descriptor. Requests arriving on the
 * FrameChannel are dispatched to the ProviderDelegate, and the delegate's completions send the
 * replies. Calls from the provider to the host go out as requests or events on the same channel.
 * Start runs as a detached coroutine that replies when startTunnel finishes or throws. Every other
 * reply goes through once(), so a second completion call, or one made after the channel is
 * destroyed, sends nothing.
 */
#include "platform/hostlink/ProviderLink.h"

#include "platform/async/Detach.h"
#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/Protocol.h"

#include <QDebug>
#include <memory>

namespace kx::hostlink {

namespace {
/// Makes a completion that answers one request once; later calls and calls
/// after the link is gone do nothing.
template <typename Fn> auto once(QPointer<FrameChannel> channel, qint64 id, Fn answer)
{
    // The flag is held in a shared_ptr, so every copy of the returned lambda shares it. A captured
    // plain bool would be separate in each copy.
    auto done = std::make_shared<bool>(false);
    return [channel, id, answer, done](auto &&...args) {
        if (*done || !channel)
            return;
        *done = true;
        answer(*channel, id, std::forward<decltype(args)>(args)...);
    };
}
} // namespace

ProviderLink *ProviderLink::fromEnvironment(ProviderDelegate &delegate, QObject *parent)
{
    bool ok = false;
    // For example, a value of "3" gives descriptor 3, while an unset variable or "abc" leaves ok
    // false. A value of "-1" is also refused.
    const int descriptor = qEnvironmentVariable(kProviderLinkVariable.toLatin1().constData()).toInt(&ok);
    if (!ok || descriptor < 0)
        throw PlatformError(HostError::domain, HostError::notConnected,
            QStringLiteral("no host link: %1 not set").arg(kProviderLinkVariable));
    return new ProviderLink(descriptor, delegate, parent);
}

ProviderLink::ProviderLink(int descriptor, ProviderDelegate &delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_channel(FrameChannel::fromDescriptor(descriptor, this))
{
    connect(m_channel, &FrameChannel::requestReceived, this, &ProviderLink::onRequest);
    connect(m_channel, &FrameChannel::eventReceived, this, &ProviderLink::onEvent);
    connect(m_channel, &FrameChannel::closed, this, &ProviderLink::hostDisconnected);
}

ProviderLink::~ProviderLink() = default;

bool ProviderLink::isConnected() const
{
    return m_channel && m_channel->isOpen();
}

void ProviderLink::onRequest(qint64 id, const QString &name, const QJsonObject &body)
{
    if (name == provider::start) {
        detach(this, runStart(id, body), "provider start");
        return;
    }
    if (name == provider::stop) {
        // A missing or non-numeric reason reads as 0, which is StopReason::none.
        m_delegate.stopTunnel(body.value(key::reason).toInt(),
            once(m_channel, id, [](FrameChannel &channel, qint64 id) { channel.reply(id); }));
        return;
    }
    if (name == provider::message) {
        // The message travels as base64 text, and a missing data field gives empty bytes.
        const auto data = QByteArray::fromBase64(body.value(key::data).toString().toLatin1());
        m_delegate.handleAppMessage(
            data, once(m_channel, id, [](FrameChannel &channel, qint64 id, std::optional<QByteArray> reply) {
                channel.reply(id,
                    QJsonObject {
                        { key::data, reply ? QJsonValue(QString::fromLatin1(reply->toBase64())) : QJsonValue() } });
            }));
        return;
    }
    if (name == provider::sleep) {
        m_delegate.sleep(once(m_channel, id, [](FrameChannel &channel, qint64 id) { channel.reply(id); }));
        return;
    }
    // An unknown name still gets an error reply, so the host is never left without an answer to
    // that id.
    m_channel->replyError(id, PlatformError(HostError::domain, HostError::unknownRequest, name));
}

void ProviderLink::onEvent(const QString &name, const QJsonObject &)
{
    // All other event names are ignored.
    if (name == provider::wake)
        m_delegate.wake();
}

QCoro::Task<void> ProviderLink::runStart(qint64 id, QJsonObject body)
{
    // The await may resume after the link has been deleted. self is null then, and the check below
    // drops the reply instead of touching freed members.
    QPointer<ProviderLink> self(this);
    std::optional<PlatformError> failure;
    try {
        // m_start keeps the parsed start. A failure while parsing it is caught below, just like an
        // exception from startTunnel.
        m_start = ProviderStart::fromJson(body);
        co_await m_delegate.startTunnel(*m_start);
    } catch (const PlatformError &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = PlatformError(ProviderError::domain, ProviderError::startFailed, QString::fromUtf8(error.what()));
    }
    if (!self || !m_channel)
        co_return;
    if (failure)
        m_channel->replyError(id, *failure);
    else
        m_channel->reply(id);
}

QCoro::Task<void> ProviderLink::setTunnelNetworkSettings(std::optional<QJsonObject> settings)
{
    if (!m_channel)
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
    // Built before the await: GCC 12 miscompiles braced lists inside co_await.
    QJsonObject body { { key::settings, settings ? QJsonValue(*settings) : QJsonValue() } };
    co_await m_channel->request(provider::networkSettings, body);
}

QCoro::Task<void> ProviderLink::recordNetworkChange(NetworkChange change)
{
    if (!m_channel)
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
    QJsonObject body { { key::change, change.toJson() } };
    co_await m_channel->request(provider::networkChange, body);
}

void ProviderLink::setReasserting(bool reasserting)
{
    // The flag is updated even without a channel, so it stays current after the host disconnects.
    m_reasserting = reasserting;
    if (m_channel)
        m_channel->sendEvent(provider::reasserting, QJsonObject { { key::value, reasserting } });
}

void ProviderLink::cancelTunnelWithError(const std::optional<PlatformError> &error)
{
    // With no error, the event carries "error": null. With no channel, nothing is sent.
    if (m_channel)
        m_channel->sendEvent(
            provider::cancel, QJsonObject { { key::error, error ? QJsonValue(error->toJson()) : QJsonValue() } });
}

} // namespace kx::hostlink
