/*
 * Carries JSON frames both ways over a local socket, matching requests to replies by id through a
 * map of shared PendingReply records. Each record is finished once, by its reply, its deadline,
 * its caller's cancel or the link's end. Incoming bytes go through the codec into dispatch(),
 * either at once or, for a pulled channel, when the owner calls handleFrames(). Outgoing frames
 * pass through send(), which first flushes events held by postEvent() so order is kept. shutDown()
 * fails every waiter and emits closed() once.
 */
#include "platform/hostlink/FrameChannel.h"

#include "platform/async/Detach.h"
#include "platform/async/Latch.h"
#include "platform/hostlink/HostlinkLog.h"
#include "platform/hostlink/Protocol.h"

#include <QLocalSocket>
#include <atomic>
#include <limits>
#include <utility>

namespace kx::hostlink {

namespace {
// Shared by every channel of the process and counted in dispatch(), so sequences compare across
// channels.
std::atomic<quint64> g_receivedFrames { 0 };
}

/// A request waiting for its reply; finish() is called once, after result or
/// error has been set (or the waiter was cancelled). A finished request whose
/// id is still pending is one its waiter gave up on.
class PendingReply {
public:
    std::optional<QJsonObject> result;
    std::optional<PlatformError> error;
    bool cancelled = false;
    quint64 sequence = 0;
    Latch done;
    bool isFinished() const { return done.isOpen(); }
    void finish() { done.open(); }
};

namespace {

// Cancelling `end` when the waiter resumes stops the sleep, so a timely reply never gets an error;
// a request already finished is left alone.
QCoro::Task<void> expireAfter(std::shared_ptr<PendingReply> pending, Duration deadline, Clock *clock, CancelToken end)
{
    try {
        co_await clock->sleep(deadline, end);
    } catch (const CancellationError &) {
        co_return;
    }
    if (pending->isFinished())
        co_return;
    pending->error
        = PlatformError(HostError::domain, HostError::notAnswering, QStringLiteral("the tunnel host does not answer"));
    pending->finish();
}

} // namespace

FrameChannel::FrameChannel(QLocalSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    // Parenting the socket makes the channel delete it; m_socket is a QPointer, so the checks
    // elsewhere see null once it is gone.
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, &FrameChannel::onReadyRead);
    connect(socket, &QLocalSocket::bytesWritten, this, &FrameChannel::onBytesWritten);
    connect(socket, &QLocalSocket::disconnected, this, &FrameChannel::peerGone);
    connect(socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error != QLocalSocket::UnknownSocketError || m_socket->state() != QLocalSocket::ConnectedState)
            peerGone();
    });
    // A socket handed over unconnected leaves the channel closed at once, so exchange() throws
    // notConnected and send() drops frames.
    if (socket->state() != QLocalSocket::ConnectedState)
        m_closed = true;
}

FrameChannel *FrameChannel::fromDescriptor(int descriptor, QObject *parent)
{
    auto *socket = new QLocalSocket;
    socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite);
    return new FrameChannel(socket, parent);
}

FrameChannel::~FrameChannel()
{
    // Waiters still suspended must not hang on a channel that is gone.
    auto pending = std::move(m_pending);
    for (auto &[id, waiter] : pending) {
        if (waiter->isFinished())
            continue;
        waiter->error = PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
        waiter->finish();
    }
}

int FrameChannel::descriptor() const
{
    return m_socket && !m_closed ? int(m_socket->socketDescriptor()) : -1;
}

qint64 FrameChannel::bufferedBytes() const
{
    const qint64 socketBytes = m_socket ? m_socket->bytesAvailable() + m_socket->bytesToWrite() : 0;
    qint64 held = 0;
    for (const auto &event : m_heldEvents)
        held += event.frame.size();
    return m_codec.buffered() + socketBytes + held;
}

quint64 FrameChannel::receivedFrames()
{
    return g_receivedFrames.load();
}

QCoro::Task<QJsonObject> FrameChannel::request(const QString &name, const QJsonObject &body, Wait wait)
{
    co_return (co_await exchange(name, body, std::move(wait))).result;
}

QCoro::Task<FrameChannel::Reply> FrameChannel::exchange(const QString &name, const QJsonObject &body, Wait wait)
{
    wait.token.check();
    if (m_closed)
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
    // Ids only grow per channel, starting at 1, so a late reply can never match a newer request.
    const qint64 id = m_nextId++;
    auto pending = std::make_shared<PendingReply>();
    // Registered before send(), since send() may close the link and shutDown() must then fail this
    // waiter too.
    m_pending.emplace(id, pending);
    try {
        send(QJsonObject { { kId, id }, { kRequest, name }, { kBody, body } });
    } catch (const FrameError &error) {
        // A frame the codec refuses to encode never reaches the peer, so its id can leave at once;
        // the caller sees badRequest.
        m_pending.erase(id);
        throw PlatformError(HostError::domain, HostError::badRequest, QString::fromUtf8(error.what()));
    }
    // The waiter ends on the first of its reply, the link's end, its deadline and its caller's cancel; the
    // id leaves m_pending only with its reply or the link.
    const CancelToken replied = CancelToken::make();
    if (wait.deadline > Duration::zero()) {
        static SystemClock systemClock;
        Clock *clock = wait.clock ? wait.clock : &systemClock;
        detach(this, expireAfter(pending, wait.deadline, clock, replied), "host request deadline");
    }
    if (CancelSource *source = wait.token.source()) {
        // Tied to the latch, so the connection is dropped with the PendingReply and never calls
        // into a freed waiter.
        connect(source, &CancelSource::cancelled, &pending->done, [waiter = pending.get()] {
            if (waiter->isFinished())
                return;
            waiter->cancelled = true;
            waiter->finish();
        });
    }
    // Resumes after whichever of reply, deadline, cancel or shutDown finished the waiter first;
    // each of them checks isFinished() and leaves a finished one alone.
    co_await pending->done.wait();
    replied.cancel();
    if (CancelSource *source = wait.token.source())
        disconnect(source, nullptr, &pending->done, nullptr);
    // At most one of cancelled, error and result is set, since each setter first checks
    // isFinished().
    if (pending->cancelled)
        throw CancellationError();
    if (pending->error)
        throw *pending->error;
    co_return Reply { *pending->result, pending->sequence };
}

void FrameChannel::reply(qint64 id, const QJsonObject &result)
{
    try {
        send(QJsonObject { { kId, id }, { kResult, result } });
    } catch (const FrameError &) {
        // An oversized reply is replaced with an internalFailure error so the requester still gets
        // an answer for its id.
        replyError(id, PlatformError(HostError::domain, HostError::internalFailure, QStringLiteral("reply too large")));
    }
}

void FrameChannel::replyError(qint64 id, const PlatformError &error)
{
    send(QJsonObject { { kId, id }, { kError, error.toJson() } });
}

void FrameChannel::sendEvent(const QString &name, const QJsonObject &body)
{
    send(QJsonObject { { kEvent, name }, { kBody, body } });
}

void FrameChannel::postEvent(const QString &key, const QString &name, const QJsonObject &body)
{
    if (m_closed || m_peerGone || !m_socket)
        return;
    QByteArray frame;
    try {
        frame = FrameCodec::encode(QJsonObject { { kEvent, name }, { kBody, body } });
    } catch (const FrameError &error) {
        qCWarning(lcHostlink).noquote() << "dropping event" << name << ":" << error.what();
        return;
    }
    if (m_heldEvents.empty() && m_socket->bytesToWrite() == 0) {
        m_socket->write(frame);
        return;
    }
    // With held events for keys a and b, posting a again replaces a's frame but keeps a first, so
    // the order stays that of first posting.
    for (auto &held : m_heldEvents) {
        if (held.key == key) {
            held.frame = std::move(frame);
            return;
        }
    }
    m_heldEvents.push_back(HeldEvent { key, std::move(frame) });
}

void FrameChannel::writeHeldEvents()
{
    auto held = std::exchange(m_heldEvents, {});
    for (const auto &event : held)
        m_socket->write(event.frame);
}

void FrameChannel::onBytesWritten()
{
    // Held events go out only once the socket's write buffer has fully drained, which is what
    // makes a slow reader see only the newest event per key.
    if (!m_heldEvents.empty() && !m_closed && m_socket && m_socket->bytesToWrite() == 0)
        writeHeldEvents();
}

void FrameChannel::send(const QJsonObject &frame)
{
    if (m_closed || m_peerGone || !m_socket)
        return;
    const QByteArray bytes = FrameCodec::encode(frame);
    // Events that wait were posted before this frame: the peer reads them first.
    writeHeldEvents();
    m_socket->write(bytes);
    // Events never count against the limit; e.g. with a limit of 1 MiB, a reply that leaves 1.2
    // MiB unsent aborts the link.
    if (m_writeLimit > 0 && !frame.contains(kEvent) && m_socket->bytesToWrite() > m_writeLimit) {
        qCWarning(lcHostlink) << "closing a link whose peer does not read";
        close();
    }
}

void FrameChannel::close()
{
    if (m_socket && !m_closed)
        m_socket->abort();
    shutDown();
}

void FrameChannel::peerGone()
{
    // What a pulled channel's peer sent before it hung up is still its word: the frames wait for their turns
    // as before, their replies going nowhere, and the link ends once no whole frame is left.
    if (m_pulled && !m_closed && hasFrames()) {
        m_peerGone = true;
        m_heldEvents.clear();
        if (!m_pullPending) {
            m_pullPending = true;
            emit framesPending();
        }
        return;
    }
    shutDown();
}

void FrameChannel::shutDown()
{
    // A second call finds the link closed and no waiter left, so it does nothing.
    if (m_closed && m_pending.empty())
        return;
    const bool wasOpen = !m_closed;
    m_closed = true;
    m_pullPending = false;
    m_heldEvents.clear();
    auto pending = std::move(m_pending);
    m_pending.clear();
    // Finishing a waiter can run code that deletes this channel; the QPointer notices and the loop
    // stops before touching freed members.
    QPointer<FrameChannel> self(this);
    for (auto &[id, waiter] : pending) {
        if (waiter->isFinished())
            continue;
        waiter->error = PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
        waiter->finish();
        if (!self)
            return;
    }
    if (wasOpen)
        emit closed();
}

bool FrameChannel::hasFrames() const
{
    return m_codec.hasFrame() || (m_socket && m_socket->bytesAvailable() > 0);
}

void FrameChannel::onReadyRead()
{
    if (!m_pulled) {
        handleFrames(std::numeric_limits<int>::max());
        return;
    }
    if (m_closed || m_pullPending)
        return;
    m_pullPending = true;
    emit framesPending();
}

int FrameChannel::handleFrames(int most)
{
    QPointer<FrameChannel> self(this);
    int handled = 0;
    try {
        while (self && !m_closed && handled < most) {
            // The codec's buffered count before and after next() gives the frame's size, e.g. 100
            // buffered and 40 left makes currentFrameBytes 60.
            const qint64 before = m_codec.buffered();
            auto frame = m_codec.next();
            // No whole frame yet: the codec gets everything the socket holds and the loop tries
            // again; an empty socket ends the loop.
            if (!frame) {
                if (!m_socket || m_socket->bytesAvailable() <= 0)
                    break;
                m_codec.append(m_socket->readAll());
                continue;
            }
            ++handled;
            m_currentFrameBytes = before - m_codec.buffered();
            // dispatch() emits signals whose slots may delete this channel, hence the QPointer
            // check on each turn.
            dispatch(*frame);
        }
    } catch (const FrameError &error) {
        if (!self)
            return handled;
        qCWarning(lcHostlink).noquote() << "closing link:" << error.what();
        close();
    }
    if (!self)
        return handled;
    // Recomputed after each batch; a pulled channel that is still pending gets no new
    // framesPending(), so its owner must call again.
    m_pullPending = m_pulled && !m_closed && hasFrames();
    // A hung-up peer's link ends here, once its last whole frame is handled; a trailing partial
    // frame is dropped.
    if (m_peerGone && !m_pullPending)
        shutDown();
    return handled;
}

void FrameChannel::dispatch(const QJsonObject &frame)
{
    const quint64 sequence = ++g_receivedFrames;
    const auto id = frame.value(kId);
    if (frame.contains(kRequest)) {
        const auto name = frame.value(kRequest);
        const auto body = frame.value(kBody);
        // A request needs a numeric id and a string name; a missing body becomes an empty object
        // through toObject().
        if (!id.isDouble() || !name.isString() || !(body.isObject() || body.isUndefined()))
            throw FrameError("malformed request");
        emit requestReceived(id.toInteger(), name.toString(), body.toObject());
        return;
    }
    if (frame.contains(kEvent)) {
        const auto name = frame.value(kEvent);
        const auto body = frame.value(kBody);
        if (!name.isString() || !(body.isObject() || body.isUndefined()))
            throw FrameError("malformed event");
        emit eventReceived(name.toString(), body.toObject());
        return;
    }
    // Anything else must be a reply to one of this channel's own requests; a stray or repeated id
    // is a protocol violation that closes the link.
    if (!id.isDouble())
        throw FrameError("frame is neither request, reply nor event");
    const auto it = m_pending.find(id.toInteger());
    if (it == m_pending.end())
        throw FrameError("reply to no request");
    auto waiter = it->second;
    m_pending.erase(it);
    // Its waiter gave up on it (deadline, cancel): the reply is nobody's.
    if (waiter->isFinished())
        return;
    const auto result = frame.value(kResult);
    const auto error = frame.value(kError);
    waiter->sequence = sequence;
    // A result object wins over an error object when both are present; having neither fails only
    // this request, with protocolViolation, not the link.
    if (result.isObject())
        waiter->result = result.toObject();
    else if (error.isObject())
        waiter->error = PlatformError::fromJson(error.toObject());
    else
        waiter->error
            = PlatformError(HostError::domain, HostError::protocolViolation, QStringLiteral("malformed reply"));
    waiter->finish();
}

} // namespace kx::hostlink
