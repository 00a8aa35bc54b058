/*
 * Runs one provider executable as a child process linked by a Unix socket pair, and drives it
 * through FrameChannel requests: start, stop, sleep and messages go out, and network settings and
 * network changes come in. Waiting follows one pattern: a detached task sets a shared flag and
 * emits progressed(), and waitFor() re-checks the process state, the flag and a deadline on each
 * emission. Messages are counted in a shared queue that their delivery tasks keep alive after the
 * caller gives up. Once the process ends, by a stop, a crash or termination, its recorded network
 * changes are reverted before exited() is emitted.
 */
#include "platform/tunneld/ProviderSession.h"

#include "platform/async/Detach.h"
#include "platform/async/Latch.h"
#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/NetworkChangeRecord.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>
#include <QProcess>
#include <QScopeGuard>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::tunneld {

using namespace hostlink;

namespace {
/// Sleeps on the shared clock, then sets `timedOut` and pokes the waiter,
/// unless the wait was called off first.
QCoro::Task<void> deadline(
    QPointer<ProviderSession> session, Duration limit, CancelToken token, std::shared_ptr<bool> timedOut)
{
    // waitFor() cancels the token as soon as its loop ends, so a wait that finished early never
    // reports a late timeout.
    try {
        co_await Clock::shared().sleep(limit, token);
    } catch (const CancellationError &) {
        co_return; // the wait ended another way
    }
    *timedOut = true;
    // The session may be destroyed during the sleep; the shared flag is still set, but only a
    // living session is poked.
    if (session)
        emit session->progressed();
}
} // namespace

/// One message on its way to the provider. Its caller may stop waiting before the answer comes; the
/// message counts against its tunnel's queue until then all the same.
struct ProviderSession::PendingMessage {
    // deliver() sets exactly one of reply and error before it sets settled.
    std::optional<QJsonObject> reply;
    std::optional<PlatformError> error;
    /// The provider answered, or its link closed.
    bool settled = false;
    /// Opens once settled, or when the caller's wait has run out.
    Latch ended;
};

namespace {
/// Opens `ended` after `limit`, unless called off first.
QCoro::Task<void> expire(std::shared_ptr<Latch> ended, Duration limit, CancelToken token)
{
    // message() cancels this once the latch opens for any reason, so an answered message leaves no
    // timer running.
    try {
        co_await Clock::shared().sleep(limit, token);
    } catch (const CancellationError &) {
        co_return;
    }
    // Opening the latch without settling is what message() reads as a timeout; the message stays
    // counted until deliver() ends.
    ended->open();
}
} // namespace

ProviderSession::ProviderSession(QString executable, Timing timing, const HostBounds &bounds, QObject *parent)
    : QObject(parent)
    , m_executable(std::move(executable))
    , m_timing(timing)
    , m_maxQueuedMessages(bounds.queuedMessages)
    , m_maxQueuedMessageBytes(bounds.queuedMessageBytes)
    , m_replyMs(bounds.providerReplyMs)
{ }

ProviderSession::~ProviderSession()
{
    // Kills the process without the stop sequence and blocks for at most one second, since a
    // destructor cannot wait on the clock.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    // The revert runs in a detached task with no owner, so it outlives the session.
    revertNetworkChanges();
}

void ProviderSession::setNetworkRecord(std::shared_ptr<NetworkChangeRecord> record, QString label)
{
    m_record = std::move(record);
    m_recordLabel = std::move(label);
}

void ProviderSession::revertNetworkChanges()
{
    // Owed by the record from here on; it undoes them in their turn, or at its own end.
    if (m_record && !m_holder.isEmpty())
        detach(nullptr, m_record->revert(m_holder), "provider network revert");
}

qint64 ProviderSession::processId() const
{
    // Returns 0 before launch() has created the process.
    return m_process ? m_process->processId() : 0;
}

void ProviderSession::launch()
{
    int pair[2];
    // SOCK_CLOEXEC keeps both ends out of any other child the host spawns; the child's end reaches
    // the provider only through the modifier below.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw PlatformError(
            VPNError::domain, VPNError::connectionFailed, QStringLiteral("no socket pair for provider"));
    const int childEnd = pair[1];

    m_process = new QProcess(this);
    m_process->setProgram(m_executable);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The child inherits the host's environment plus a variable naming the descriptor that carries
    // the link.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kProviderLinkVariable, QString::number(kProviderLinkDescriptor));
    m_process->setProcessEnvironment(environment);
    // dup2 gives the target descriptor a copy without close-on-exec; when the child end already
    // has that number dup2 would change nothing, so the flag is cleared with fcntl instead.
    m_process->setChildProcessModifier([childEnd] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        if (childEnd == kProviderLinkDescriptor) {
            ::fcntl(childEnd, F_SETFD, 0);
        } else {
            ::dup2(childEnd, kProviderLinkDescriptor);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    // A normal finish and a failed start both lead to onProcessEnded(), whose m_exited guard makes
    // a second call harmless.
    connect(m_process, &QProcess::finished, this, &ProviderSession::onProcessEnded);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onProcessEnded();
    });

    // The host keeps pair[0]; the channel is parented to the session and is destroyed with it.
    m_channel = FrameChannel::fromDescriptor(pair[0], this);
    connect(m_channel, &FrameChannel::requestReceived, this, &ProviderSession::onRequest);
    connect(m_channel, &FrameChannel::eventReceived, this, &ProviderSession::onEvent);
    connect(m_channel, &FrameChannel::closed, this, &ProviderSession::onLinkClosed);

    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->start();
    ::close(childEnd);
    // Set after start() so that the process ID is known; recordChange() and every revert use this
    // same holder name.
    m_holder = m_recordLabel + QLatin1Char('/') + QString::number(m_process->processId());
    // A start that has already failed is reported here, and the host's end of the link is closed
    // before throwing.
    if (m_process->state() == QProcess::NotRunning && !m_process->waitForStarted(0)) {
        m_channel->close();
        throw PlatformError(VPNError::domain, VPNError::connectionFailed,
            QStringLiteral("provider did not start: ") + m_process->errorString());
    }
}

QCoro::Task<void> ProviderSession::start(ProviderStart start)
{
    if (!m_channel || !m_channel->isOpen())
        throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("provider not running"));
    const QJsonObject body = start.toJson();
    co_await m_channel->request(provider::start, body);
}

QCoro::Task<void> ProviderSession::sendStop(int reason)
{
    // Guarded pointers, because the session or its channel may be gone by the time the request
    // returns.
    QPointer<ProviderSession> self(this);
    QPointer<FrameChannel> channel = m_channel;
    try {
        const QJsonObject body { { key::reason, reason } };
        if (channel && channel->isOpen())
            co_await channel->request(provider::stop, body);
    } catch (const PlatformError &error) {
        // Ending the process instead of answering is the usual way to finish a stop.
        if (!error.is(HostError::domain, HostError::notConnected))
            qCWarning(lcTunneld).noquote() << "provider stop answered with" << error.what();
    }
    // Any outcome counts as answered: a reply, an error or a closed link. This lets stop() move on
    // to closing the link.
    if (!self)
        co_return;
    *m_stopAnswered = true;
    emit progressed();
}

QCoro::Task<void> ProviderSession::stop(int reason)
{
    QPointer<ProviderSession> self(this);
    if (m_exited)
        co_return;
    // Only the first caller sends the stop; later callers wait on the same m_stopAnswered flag.
    if (!m_stopping) {
        m_stopping = true;
        detach(this, sendStop(reason), "provider stop");
    }
    // true means the process ended. With the default Timing, a silent provider costs up to 5 s
    // here, 5 s after the link is closed, then 5 s after SIGTERM and 5 s after SIGKILL: 20 s in
    // all.
    bool ended = co_await waitFor(m_timing.stopGrace, m_stopAnswered);
    if (!self || ended)
        co_return;
    // Answered (or silent): the link is done, and the provider should now end by itself.
    if (m_channel)
        m_channel->close();
    // Waits without a flag, so only the process ending or the grace running out finishes it.
    // Because m_stopping is set, closing the link here starts no reap().
    ended = co_await waitFor(m_timing.stopGrace);
    if (!self || ended)
        co_return;
    co_await terminate();
}

QCoro::Task<void> ProviderSession::terminate()
{
    QPointer<ProviderSession> self(this);
    if (m_exited || !m_process)
        co_return;
    // A second caller, such as reap() running alongside stop(), sends no signal of its own and
    // waits out both grace periods of the first caller.
    if (m_terminating) {
        co_await waitFor(m_timing.killGrace * 2);
        co_return;
    }
    m_terminating = true;
    qCWarning(lcTunneld).noquote() << "provider" << m_process->processId() << "did not end; terminating it";
    m_process->terminate();
    // SIGTERM first; SIGKILL only if the process still runs after killGrace.
    if (co_await waitFor(m_timing.killGrace) || !self)
        co_return;
    m_process->kill();
    co_await waitFor(m_timing.killGrace);
}

QCoro::Task<std::optional<QByteArray>> ProviderSession::message(QByteArray data)
{
    QPointer<FrameChannel> channel = m_channel;
    if (!channel || !channel->isOpen())
        throw PlatformError(VPNError::domain, VPNError::connectionFailed, QStringLiteral("tunnel not running"));
    // The bounds count encoded characters, so 3 bytes of data count as 4.
    QString encoded = QString::fromLatin1(data.toBase64());
    data = QByteArray(); // the encoded copy is what waits from here on
    const auto queued = m_queuedMessages;
    const qint64 size = encoded.size();
    // Example: with queuedMessages at 2 and two messages still unanswered, a third is refused,
    // even if the callers of the first two have already timed out.
    if (queued->count >= m_maxQueuedMessages || queued->bytes + size > m_maxQueuedMessageBytes)
        throw PlatformError(HostError::domain, HostError::limitExceeded,
            QStringLiteral("the tunnel has not yet answered %1 earlier messages (%2 bytes); send this one once they "
                           "are answered")
                .arg(queued->count)
                .arg(queued->bytes));
    // Counted before delivery starts; the scope guard in deliver() takes the same size off again.
    ++queued->count;
    queued->bytes += size;
    const auto pending = std::make_shared<PendingMessage>();
    const QJsonObject body { { key::data, std::move(encoded) } };
    // Delivery runs on its own and holds both the queue and the PendingMessage, so it finishes and
    // releases the count even after this caller or the session is gone.
    detach(nullptr, deliver(channel, body, queued, size, pending), "provider message");
    const auto limit = std::chrono::milliseconds(m_replyMs);
    const auto stopWaiting = CancelToken::make();
    // This aliasing shared_ptr points at the latch but keeps the whole PendingMessage alive while
    // the deadline sleeps.
    detach(nullptr, expire(std::shared_ptr<Latch>(pending, &pending->ended), limit, stopWaiting),
        "provider message deadline");
    co_await pending->ended.wait();
    stopWaiting.cancel();
    // An unsettled message means expire() opened the latch: the reply time has passed.
    if (!pending->settled)
        throw PlatformError(VPNError::domain, VPNError::connectionFailed,
            QStringLiteral("the tunnel's provider does not answer: no reply to the message within %1 ms")
                .arg(limit.count()));
    if (pending->error) {
        // A provider that ends while a message waits leaves it without reply data.
        if (pending->error->is(HostError::domain, HostError::notConnected))
            co_return std::nullopt;
        throw *pending->error;
    }
    // Settled with no error means deliver() stored a reply.
    const auto value = pending->reply->value(key::data);
    // A reply without a string under key::data counts as no data.
    if (!value.isString())
        co_return std::nullopt;
    co_return QByteArray::fromBase64(value.toString().toLatin1());
}

QCoro::Task<void> ProviderSession::deliver(QPointer<FrameChannel> channel, QJsonObject body,
    std::shared_ptr<MessageQueue> queued, qint64 size, std::shared_ptr<PendingMessage> pending)
{
    // Runs on every exit from the coroutine, so the count drops exactly once per message, whether
    // it was answered, refused or cut off by a closed link.
    const auto release = qScopeGuard([queued, size] {
        --queued->count;
        queued->bytes -= size;
    });
    try {
        // A missing channel ends as notConnected, which message() returns as no data.
        if (!channel)
            throw PlatformError(HostError::domain, HostError::notConnected, QStringLiteral("link closed"));
        auto exchange = channel->request(provider::message, body);
        pending->reply = co_await std::move(exchange);
    } catch (const PlatformError &error) {
        pending->error = error;
    }
    pending->settled = true;
    // settled is set before the latch opens, so message() sees the outcome when it wakes.
    pending->ended.open();
}

QCoro::Task<void> ProviderSession::sendSleep(std::shared_ptr<bool> answered)
{
    QPointer<ProviderSession> self(this);
    QPointer<FrameChannel> channel = m_channel;
    if (channel) {
        try {
            co_await channel->request(provider::sleep);
        } catch (const PlatformError &error) {
            qCWarning(lcTunneld).noquote() << "provider sleep:" << error.what();
        }
    }
    *answered = true;
    if (self)
        emit progressed();
}

QCoro::Task<void> ProviderSession::sleep()
{
    if (m_exited || !m_channel)
        co_return;
    // Shared with sendSleep(), which sets it whatever the answer. A provider that answers with an
    // error therefore releases the wait at once instead of after the grace.
    auto answered = std::make_shared<bool>(false);
    detach(this, sendSleep(answered), "provider sleep notice");
    co_await waitFor(m_timing.stopGrace, answered);
}

void ProviderSession::wake()
{
    // A one-way event: no answer is awaited, and nothing is sent once the link is gone.
    if (m_channel)
        m_channel->sendEvent(provider::wake);
}

QCoro::Task<bool> ProviderSession::waitFor(Duration limit, std::shared_ptr<bool> done)
{
    QPointer<ProviderSession> self(this);
    // An ended process counts as done before the flag is looked at.
    if (m_exited)
        co_return true;
    if (done && *done)
        co_return false;
    auto token = CancelToken::make();
    auto timedOut = std::make_shared<bool>(false);
    // The deadline sets timedOut and emits progressed(), so the loop below wakes for it as for any
    // other change.
    detach(this, deadline(self, limit, token, timedOut), "provider deadline");
    while (self && !m_exited && !*timedOut && !(done && *done)) {
        // A fresh latch per round: progressed() may fire many times.
        auto latch = std::make_shared<Latch>();
        // Qt drops this connection when the latch is destroyed, so earlier rounds leave no
        // receivers behind.
        connect(this, &ProviderSession::progressed, latch.get(), &Latch::open);
        co_await latch->wait();
    }
    // Stops the deadline task, so it neither sleeps on nor sets the flag later.
    token.cancel();
    // A destroyed session counts as ended, so callers return without touching it.
    co_return !self || m_exited;
}

void ProviderSession::onRequest(qint64 id, const QString &name, const QJsonObject &body)
{
    if (name == provider::networkSettings) {
        const auto settings = body.value(key::settings);
        // Answered at once, before the settings are judged; the signal reports only whether they
        // are an object.
        m_channel->reply(id);
        emit networkSettingsApplied(settings.isObject());
        return;
    }
    if (name == provider::networkChange) {
        // The reply waits until the record holds the change, so the provider learns that the host
        // can undo it before it makes it.
        detach(this, recordChange(id, body), "provider network change");
        return;
    }
    // Any other request name is refused, with the name as the message.
    m_channel->replyError(id, PlatformError(HostError::domain, HostError::unknownRequest, name));
}

QCoro::Task<void> ProviderSession::recordChange(qint64 id, QJsonObject body)
{
    QPointer<ProviderSession> self(this);
    std::optional<PlatformError> failure;
    try {
        // Refused when no record was set before launch(), or when the process has already ended
        // and its changes are being reverted.
        if (!m_record || m_exited)
            throw PlatformError(HostError::domain, HostError::internalFailure, QStringLiteral("no network record"));
        const auto change = NetworkChange::fromJson(body.value(key::change).toObject());
        co_await m_record->add(m_holder, change);
    } catch (const std::invalid_argument &error) {
        failure = PlatformError(HostError::domain, HostError::badRequest, QString::fromUtf8(error.what()));
    } catch (const PlatformError &error) {
        failure = error;
    }
    if (!self || !m_channel)
        co_return;
    if (failure)
        m_channel->replyError(id, *failure);
    else
        m_channel->reply(id);
}

void ProviderSession::onEvent(const QString &name, const QJsonObject &body)
{
    // Other event names are ignored.
    if (name == provider::reasserting)
        emit reassertingChanged(body.value(key::value).toBool());
    else if (name == provider::cancel)
        emit cancelRequested(body.value(key::error).toObject());
}

void ProviderSession::onLinkClosed()
{
    // Wakes waiters such as stop() and sleep(), which re-check their state.
    emit progressed();
    // A close during a stop is part of the stop sequence, and after an exit there is nothing left
    // to reap.
    if (!m_exited && !m_stopping)
        detach(this, reap(), "provider reap");
}

QCoro::Task<void> ProviderSession::reap()
{
    // A provider whose link broke outside a stop can no longer be driven: it
    // gets the grace time to end by itself, then it is terminated.
    QPointer<ProviderSession> self(this);
    if (co_await waitFor(m_timing.stopGrace) || !self)
        co_return;
    co_await terminate();
}

void ProviderSession::onProcessEnded()
{
    if (m_exited)
        return;
    // Set first, so that finished and errorOccurred together produce only one exit.
    m_exited = true;
    if (m_channel)
        m_channel->close();
    emit progressed();
    detach(this, finishExit(), "provider exit");
}

QCoro::Task<void> ProviderSession::finishExit()
{
    QPointer<ProviderSession> self(this);
    // Whatever the provider did not take off itself (it crashed, was killed) goes now, and the exit is told
    // once it is gone.
    if (m_record && !m_holder.isEmpty()) {
        // Awaited here, unlike in the destructor, so exited() is emitted only after the changes
        // are undone.
        co_await m_record->revert(m_holder);
        if (!self)
            co_return;
    }
    emit exited();
}

} // namespace kx::tunneld
