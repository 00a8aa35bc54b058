/*
 * Drives VICI over a QLocalSocket from coroutines, one exchange at a time, since replies carry no
 * request ID. exchange writes a framed packet and suspends until one of three things happens:
 * onReadyRead stores the reply in m_reply, fail records a reason in m_failure, or the reply timer
 * fires. All three resume waiters through wake, which opens the current latch and replaces it.
 * m_busy queues later callers behind the exchange in flight, and finishExchange releases the next
 * one. request, command, registerEvent and streamedCommand build on exchange and turn unexpected
 * packet types into errors.
 */
#include "platform/vici/ViciClient.h"

#include "platform/vici/ViciErrors.h"

#include <QCoroSignal>
#include <QPointer>
#include <chrono>

namespace kx::vici {

QCoro::Task<void> ViciClient::waitForChange()
{
    // The waiter holds the latch it waits on, so it outlives the client.
    const std::shared_ptr<Latch> change = m_change;
    co_await change->wait();
}

void ViciClient::wake()
{
    // A fresh latch is swapped in before the old one opens. A coroutine that waits again after
    // resuming therefore blocks on the new latch instead of passing straight through.
    std::exchange(m_change, std::make_shared<Latch>())->open();
}

void ViciClient::finishExchange()
{
    m_replyTimer->stop();
    m_busy = false;
    wake();
}

ViciClient::ViciClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QLocalSocket(this))
    , m_replyTimer(new QTimer(this))
{
    m_replyTimer->setSingleShot(true);
    connect(m_replyTimer, &QTimer::timeout, this, [this] {
        // Only a time-out that ends a still healthy connection counts as one; if a failure was
        // already recorded, its error kind is kept.
        m_timedOut = m_failure.isEmpty();
        fail(QStringLiteral("VICI daemon did not answer in time"));
        m_socket->abort();
    });
    connect(m_socket, &QLocalSocket::readyRead, this, &ViciClient::onReadyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] { fail(QStringLiteral("VICI socket closed")); });
}

ViciClient::~ViciClient()
{
    // Waiting coroutines find the client gone and fail.
    m_socket->disconnect(this);
    // The socket's signals were detached first, so its teardown cannot call back into this client.
    // Resumed later from the event loop, the waiters find their QPointer cleared and throw.
    wake();
}

QCoro::Task<void> ViciClient::connectTo(const QString &socketPath, std::chrono::milliseconds timeout)
{
    // Resetting the codec and the failure state lets a client connect again after an earlier
    // connection failed.
    m_codec = ViciCodec();
    m_failure.clear();
    m_timedOut = false;
    QPointer<ViciClient> self(this);
    // A socket that is not there fails at once, inside connectToServer(); only a daemon slow to accept is
    // waited for, and no longer than the time-out. Waiting for the connection alone would hold a frame
    // for the whole time-out when nothing listens.
    m_socket->connectToServer(socketPath, QIODevice::ReadWrite);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each pass waits for a state change with only the time still left, so repeated changes cannot
    // stretch the total wait past the time-out.
    while (m_socket->state() == QLocalSocket::ConnectingState) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            break;
        co_await qCoro(m_socket, &QLocalSocket::stateChanged, left);
        if (!self)
            throw ViciConnectionError("VICI client went away while connecting");
    }
    if (m_socket->state() == QLocalSocket::ConnectedState)
        co_return;
    // If the socket is still connecting after the loop, the deadline passed and this is reported
    // as a time-out; any other state carries the socket's own error text.
    const QString reason = m_socket->state() == QLocalSocket::ConnectingState ? QStringLiteral("no answer in time")
                                                                              : m_socket->errorString();
    const bool timedOut = m_socket->state() == QLocalSocket::ConnectingState;
    m_socket->abort();
    const std::string what = "cannot reach VICI socket " + socketPath.toStdString() + ": " + reason.toStdString();
    if (timedOut)
        throw ViciTimeoutError(what);
    throw ViciConnectionError(what);
}

bool ViciClient::isConnected() const
{
    // A recorded failure keeps this false even while the socket still reports itself connected.
    return m_socket->state() == QLocalSocket::ConnectedState && m_failure.isEmpty();
}

void ViciClient::close()
{
    m_socket->abort();
}

bool ViciClient::succeeded(const ViciMessage &reply)
{
    // A missing success key yields an empty optional, which never equals "yes", so it counts as
    // failure.
    return reply.value("success") == QByteArray("yes");
}

void ViciClient::fail(const QString &reason)
{
    // The first reason wins; later calls, such as a disconnect after an abort, only wake waiters
    // and signal again.
    if (m_failure.isEmpty())
        m_failure = reason;
    wake();
    emit disconnected();
}

void ViciClient::throwFailure() const
{
    if (m_timedOut)
        throw ViciTimeoutError(m_failure.toStdString());
    throw ViciConnectionError(m_failure.isEmpty() ? std::string("VICI socket not connected") : m_failure.toStdString());
}

void ViciClient::onReadyRead()
{
    QPointer<ViciClient> self(this);
    try {
        m_codec.feed(m_socket->readAll());
        // Checked on each pass because a slot connected to eventReceived may delete the client.
        while (self) {
            auto packet = m_codec.takePacket();
            if (!packet)
                break;
            if (packet->type == ViciPacket::Type::Event) {
                // Events are collected only while streamedCommand has a collector installed, and
                // only for the event it registered.
                if (m_collect && packet->name == m_collectEvent)
                    m_collect->push_back(packet->message);
                emit eventReceived(packet->name, packet->message);
                continue;
            }
            if (packet->type == ViciPacket::Type::CmdRequest || packet->type == ViciPacket::Type::EventRegister
                || packet->type == ViciPacket::Type::EventUnregister)
                throw ViciProtocolError("VICI daemon sent a request packet");
            // A reply is accepted only while an exchange waits and none is stored yet; a second
            // one before the waiter takes it is a protocol error.
            if (!m_busy || m_reply)
                throw ViciProtocolError("VICI reply without a request");
            m_reply = std::move(*packet);
            wake();
        }
    } catch (const ViciProtocolError &error) {
        // When a slot deleted the client before the throw, no member may be touched, so the error
        // is dropped.
        if (!self)
            return;
        fail(QString::fromStdString(error.what()));
        m_socket->abort();
    }
}

QCoro::Task<ViciPacket> ViciClient::exchange(ViciPacket packet)
{
    QPointer<ViciClient> self(this);
    // Callers queue here until the exchange in flight finishes. After each wake the first caller
    // to resume claims m_busy, and the others loop back to wait.
    while (self && m_busy)
        co_await waitForChange();
    if (!self)
        throw ViciConnectionError("VICI client went away");
    if (!isConnected())
        throwFailure();
    // Framed before the client counts as busy: a packet that cannot be framed (a value over 64 KiB) fails
    // here with the codec's own error and leaves the client free for the next request.
    const QByteArray frame = ViciCodec::frame(packet);
    m_busy = true;
    m_reply.reset();
    m_socket->write(frame);
    m_socket->flush();
    // The timer bounds the wait for this reply; if it fires, the connection is aborted and every
    // later exchange fails too.
    m_replyTimer->start(m_replyTimeout);
    while (self && !m_reply && m_failure.isEmpty())
        co_await waitForChange();
    if (!self)
        throw ViciConnectionError("VICI client went away");
    finishExchange();
    // Without a reply, the loop ended on a failure, which is thrown as a time-out or connection
    // error.
    if (!m_reply)
        throwFailure();
    ViciPacket reply = std::move(*m_reply);
    // Emptying the slot lets the next exchange's reply be stored; onReadyRead refuses a reply
    // while one is still held.
    m_reply.reset();
    co_return reply;
}

QCoro::Task<ViciMessage> ViciClient::request(QByteArray command, ViciMessage message)
{
    ViciPacket packet { ViciPacket::Type::CmdRequest, command, std::move(message) };
    ViciPacket reply = co_await exchange(std::move(packet));
    // CmdUnknown is the daemon's answer to a command name it does not have.
    if (reply.type == ViciPacket::Type::CmdUnknown)
        throw ViciUnknownCommandError(command);
    if (reply.type != ViciPacket::Type::CmdResponse)
        throw ViciProtocolError("VICI daemon answered a command with packet type " + std::to_string(int(reply.type)));
    co_return std::move(reply.message);
}

QCoro::Task<ViciMessage> ViciClient::command(QByteArray command, ViciMessage message)
{
    ViciMessage reply = co_await request(command, std::move(message));
    // A failed reply without errmsg still raises, with a fixed reason.
    if (!succeeded(reply))
        throw ViciCommandError(command, reply.value("errmsg").value_or(QByteArray("no reason given")));
    co_return reply;
}

QCoro::Task<void> ViciClient::registerEvent(QByteArray event)
{
    // A named packet, not a braced temporary: GCC 12 destroys temporaries in a co_await expression twice.
    ViciPacket packet { ViciPacket::Type::EventRegister, event, {} };
    ViciPacket reply = co_await exchange(std::move(packet));
    // Registration is answered with its own packet types rather than a command response.
    if (reply.type == ViciPacket::Type::EventUnknown)
        throw ViciUnknownCommandError(event);
    if (reply.type != ViciPacket::Type::EventConfirm)
        throw ViciProtocolError(
            "VICI daemon answered a registration with packet type " + std::to_string(int(reply.type)));
}

QCoro::Task<void> ViciClient::unregisterEvent(QByteArray event)
{
    ViciPacket packet { ViciPacket::Type::EventUnregister, event, {} };
    ViciPacket reply = co_await exchange(std::move(packet));
    if (reply.type == ViciPacket::Type::EventUnknown)
        throw ViciUnknownCommandError(event);
    if (reply.type != ViciPacket::Type::EventConfirm)
        throw ViciProtocolError(
            "VICI daemon answered an unregistration with packet type " + std::to_string(int(reply.type)));
}

QCoro::Task<ViciClient::Streamed> ViciClient::streamedCommand(QByteArray command, ViciMessage message, QByteArray event)
{
    co_await registerEvent(event);
    Streamed result;
    // The collector points into this coroutine's own result, so it is cleared below on both the
    // normal and the error path.
    m_collect = &result.events;
    m_collectEvent = event;
    std::exception_ptr error;
    try {
        result.reply = co_await request(command, std::move(message));
    } catch (...) {
        // Kept to rethrow after the collector is detached and the event unregistered.
        error = std::current_exception();
    }
    m_collect = nullptr;
    m_collectEvent.clear();
    if (error)
        std::rethrow_exception(error);
    co_await unregisterEvent(event);
    // Only an explicit success other than yes raises; a reply with no success key is returned as
    // it came.
    if (!succeeded(result.reply) && result.reply.value("success"))
        throw ViciCommandError(command, result.reply.value("errmsg").value_or(QByteArray("no reason given")));
    co_return result;
}

} // namespace kx::vici
