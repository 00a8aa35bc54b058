#pragma once

#include "platform/async/Latch.h"
#include "platform/vici/ViciCodec.h"
#include "platform/vici/ViciMessage.h"
#include "platform/vici/ViciPacket.h"

#include <QByteArray>
#include <QCoroTask>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kx::vici {

/// A client of the strongSwan daemon's VICI socket. The protocol has no
/// request IDs, so one command is outstanding at a time; later calls wait
/// their turn. Events registered on this connection are delivered through
/// eventReceived() and may arrive before the reply of the command that
/// triggered them.
class ViciClient : public QObject {
    Q_OBJECT
public:
    /// A command's reply and the stream events collected while it ran.
    struct Streamed {
        ViciMessage reply;
        std::vector<ViciMessage> events;
    };

    explicit ViciClient(QObject *parent = nullptr);
    ~ViciClient() override;

    /// Throws ViciConnectionError when the socket cannot be reached, ViciTimeoutError when it is not
    /// accepted in time.
    QCoro::Task<void> connectTo(const QString &socketPath, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool isConnected() const;
    void close();

    /// How long one exchange may wait for its answer before the connection is
    /// given up (ViciTimeoutError, for this exchange and every later one).
    /// Commands with their own daemon-side time-out (initiate, terminate) must
    /// stay below it.
    void setReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

    /// Sends a command and returns the reply as it came, success or not.
    QCoro::Task<ViciMessage> request(QByteArray command, ViciMessage message = {});
    /// Like request(), but a reply with success = no raises ViciCommandError.
    QCoro::Task<ViciMessage> command(QByteArray command, ViciMessage message = {});
    /// A command whose data comes as `event` events (list-sas and the like):
    /// registers for the event, runs the command, unregisters.
    QCoro::Task<Streamed> streamedCommand(QByteArray command, ViciMessage message, QByteArray event);

    QCoro::Task<void> registerEvent(QByteArray event);
    QCoro::Task<void> unregisterEvent(QByteArray event);

    /// True when a reply says success = yes.
    static bool succeeded(const ViciMessage &reply);

signals:
    void eventReceived(const QByteArray &event, const kx::vici::ViciMessage &message);
    /// The socket closed or carried something unreadable.
    void disconnected();

private:
    /// Suspends until wake() — a reply, a failure, or the end of the exchange in flight.
    QCoro::Task<void> waitForChange();
    /// Resumes every waiting coroutine from the event loop, never inside the caller's stack.
    void wake();
    void finishExchange();
    QCoro::Task<ViciPacket> exchange(ViciPacket packet);
    void onReadyRead();
    void fail(const QString &reason);
    /// The failure that ended the connection, as its error.
    [[noreturn]] void throwFailure() const;

    QLocalSocket *m_socket = nullptr;
    ViciCodec m_codec;
    bool m_busy = false;
    std::optional<ViciPacket> m_reply;
    QString m_failure;
    /// The connection ended because an answer did not come in time.
    bool m_timedOut = false;
    std::chrono::milliseconds m_replyTimeout = std::chrono::seconds(60);
    QTimer *m_replyTimer = nullptr;
    std::shared_ptr<Latch> m_change = std::make_shared<Latch>();
    std::vector<ViciMessage> *m_collect = nullptr;
    QByteArray m_collectEvent;
};

} // namespace kx::vici
