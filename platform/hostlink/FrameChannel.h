#pragma once

#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"
#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/PlatformError.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

class QLocalSocket;

namespace kx::hostlink {

class PendingReply;

/// How long a request's waiter waits, and what else ends the wait. The
/// request itself is never taken back: its id stays known, so the reply
/// that comes after its waiter gave up is dropped, and the link goes on.
struct RequestWait {
    /// No reply within this: HostError::notAnswering. Zero waits for ever.
    Duration deadline = Duration::zero();
    /// The deadline's clock; the system clock when null.
    Clock *clock = nullptr;
    /// Cancelled: the waiter ends at once with CancellationError.
    CancelToken token;
};

/// One end of a framed JSON link over a Unix stream socket, used the same way
/// by the application, the host and a provider. Either side may send requests
/// (answered by id), replies and events. A frame that breaks the protocol
/// closes the link; every request still waiting then fails with
/// HostError::notConnected.
class FrameChannel : public QObject {
    Q_OBJECT
public:
    /// Takes ownership of a connected socket.
    explicit FrameChannel(QLocalSocket *socket, QObject *parent = nullptr);
    /// Wraps an already connected stream socket descriptor (for example an
    /// inherited end of a socket pair); the channel owns it from now on.
    static FrameChannel *fromDescriptor(int descriptor, QObject *parent = nullptr);
    ~FrameChannel() override;

    /// A reply's result and its place among every frame this process received.
    struct Reply {
        QJsonObject result;
        quint64 sequence = 0;
    };

    using Wait = RequestWait;

    /// Sends a request and waits for its reply's result. Throws the reply's
    /// PlatformError, or HostError::notConnected when the link closes first.
    QCoro::Task<QJsonObject> request(const QString &name, const QJsonObject &body = {}, Wait wait = {});
    /// The same, with the reply's sequence: a waiter resumes after the frames
    /// read with its reply have been handled, so an event that followed the
    /// reply on the link may already have been acted on.
    QCoro::Task<Reply> exchange(const QString &name, const QJsonObject &body = {}, Wait wait = {});
    /// How many frames every channel of this process has handled so far; while
    /// a frame is handled, its own sequence.
    static quint64 receivedFrames();

    void reply(qint64 id, const QJsonObject &result = {});
    void replyError(qint64 id, const PlatformError &error);
    void sendEvent(const QString &name, const QJsonObject &body = {});

    /// Most bytes that may wait unsent; a peer that lets more pile up (it
    /// sends requests and never reads the replies) is disconnected when a
    /// reply or request would go beyond it. Events never disconnect: those
    /// sent with postEvent() wait instead. 0: no limit.
    void setWriteLimit(qint64 bytes) { m_writeLimit = bytes; }

    /// Sends an event that may wait. While the peer has not read what was
    /// sent before, events wait here, and one posted under the same `key`
    /// replaces the one waiting, so a peer that reads slowly gets the newest
    /// of each and nothing piles up. Waiting events go out once everything
    /// before them is written, and always before any other frame of this
    /// link, so the peer never reads an event after a reply sent later.
    void postEvent(const QString &key, const QString &name, const QJsonObject &body = {});

    /// Pulled: the channel reads no frame by itself. Data arriving only makes
    /// it pending (framesPending() once, until a handleFrames() leaves nothing
    /// to handle), and its owner decides when and how many frames it handles.
    /// A peer that hangs up leaves the channel open while whole frames it sent
    /// are unhandled; what is sent meanwhile is dropped, and the link ends
    /// once they are handled (a frame cut short is dropped). The default
    /// handles every frame as soon as it arrives.
    void setPulled(bool pulled) { m_pulled = pulled; }
    /// Handles at most `most` whole frames now, reading the socket as needed;
    /// returns how many it handled. The channel stays pending while a whole
    /// frame is buffered or the socket holds unread bytes.
    int handleFrames(int most);
    /// A pulled channel has frames waiting for handleFrames().
    bool isPending() const { return m_pullPending; }
    /// While requestReceived() is emitted, the size of that request's frame.
    qint64 currentFrameBytes() const { return m_currentFrameBytes; }

    bool isOpen() const { return !m_closed; }
    /// Bytes held for this link: a frame read in part and what waits unsent.
    qint64 bufferedBytes() const;
    /// The socket's descriptor (for peer credentials), -1 once closed.
    int descriptor() const;
    /// Closes the link; pending requests fail. Emits closed() once.
    void close();

signals:
    void requestReceived(qint64 id, const QString &name, const QJsonObject &body);
    void eventReceived(const QString &name, const QJsonObject &body);
    /// The link ended: closed by the peer, by close(), or after a protocol violation.
    void closed();
    /// A pulled channel became pending: data arrived and waits for handleFrames().
    void framesPending();

private:
    void onReadyRead();
    /// The peer hung up or the socket failed.
    void peerGone();
    void dispatch(const QJsonObject &frame);
    /// Writes a reply, request or event sent at once; held events go first.
    void send(const QJsonObject &frame);
    /// Writes the held events when everything before them is written.
    void onBytesWritten();
    void writeHeldEvents();
    /// A whole frame in the codec or unread bytes in the socket.
    bool hasFrames() const;
    void shutDown();

    QPointer<QLocalSocket> m_socket;
    FrameCodec m_codec;
    qint64 m_nextId = 1;
    bool m_closed = false;
    qint64 m_writeLimit = 0;
    qint64 m_currentFrameBytes = 0;
    bool m_pulled = false;
    bool m_pullPending = false;
    /// The peer of a pulled channel hung up; its frames are still being handled.
    bool m_peerGone = false;
    /// Events waiting for the peer to read, in the order first posted, each the newest of its key.
    struct HeldEvent {
        QString key;
        QByteArray frame;
    };
    std::vector<HeldEvent> m_heldEvents;
    std::map<qint64, std::shared_ptr<PendingReply>> m_pending;
};

} // namespace kx::hostlink
