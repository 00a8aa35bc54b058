#pragma once

#include "platform/async/Clock.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/ProviderStart.h"
#include "platform/tunneld/HostBounds.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QProcess;

namespace kx::hostlink {
class FrameChannel;
}

namespace kx::tunneld {

class NetworkChangeRecord;

/// One running provider process and the host's end of its link. The process
/// gets the link as descriptor 3 and dies with the host (parent-death signal).
/// The network changes it reports go into the host's record before it makes
/// them; once the process has ended, however it ended, what it left is undone.
class ProviderSession : public QObject {
    Q_OBJECT
public:
    struct Timing {
        /// How long a provider may take to answer a stop or a sleep, and to
        /// exit after it closed its link, before it is terminated.
        Duration stopGrace = std::chrono::seconds(5);
        /// How long after SIGTERM before SIGKILL.
        Duration killGrace = std::chrono::seconds(5);
    };

    /// Keeps at most `bounds.queuedMessages` messages of `bounds.queuedMessageBytes` waiting for the provider.
    ProviderSession(QString executable, Timing timing, const HostBounds &bounds, QObject *parent = nullptr);
    ~ProviderSession() override;

    /// Where the provider's network changes are recorded, under a holder name
    /// made of `label` and the process ID. Without a record the provider's
    /// changes are refused. Set before launch().
    void setNetworkRecord(std::shared_ptr<NetworkChangeRecord> record, QString label);

    /// Starts the process. Throws PlatformError (VPNError::connectionFailed)
    /// when it cannot be started.
    void launch();
    /// Hands the provider its start and waits for the outcome; throws the
    /// provider's error, or HostError::notConnected when it ended first.
    QCoro::Task<void> start(hostlink::ProviderStart start);
    /// Stops the provider and returns once its process has ended, terminating
    /// it when it does not end within the grace times.
    QCoro::Task<void> stop(int reason);
    /// One message; nothing when the provider gave no data or ended first.
    /// Throws HostError::limitExceeded when the messages still waiting for the
    /// provider would pass the queued-message bounds with this one, and
    /// VPNError::connectionFailed when the provider has not answered within
    /// the bounds' reply time. Messages handed to the provider count against
    /// those bounds until it answers them or its link closes, whether or not
    /// their callers still wait: a provider that is slow to read or answer
    /// holds the host's memory no further, however many connections its owner
    /// opens.
    QCoro::Task<std::optional<QByteArray>> message(QByteArray data);

    /// Tells the provider the machine sleeps; returns when it is ready, ended
    /// or took longer than the stop grace.
    QCoro::Task<void> sleep();
    void wake();

    bool hasExited() const { return m_exited; }
    qint64 processId() const;

signals:
    void networkSettingsApplied(bool applied);
    void reassertingChanged(bool reasserting);
    /// The provider ended the tunnel itself; `error` is its error's wire form or empty.
    void cancelRequested(const QJsonObject &error);
    /// The process has ended and its network changes are undone; emitted once.
    void exited();
    /// Internal: something a waiter may look at changed.
    void progressed();

private:
    void onRequest(qint64 id, const QString &name, const QJsonObject &body);
    QCoro::Task<void> recordChange(qint64 id, QJsonObject body);
    void revertNetworkChanges();
    QCoro::Task<void> finishExit();
    void onEvent(const QString &name, const QJsonObject &body);
    void onLinkClosed();
    void onProcessEnded();
    QCoro::Task<void> sendStop(int reason);
    QCoro::Task<void> sendSleep(std::shared_ptr<bool> answered);
    struct MessageQueue;
    struct PendingMessage;
    /// Hands one message to the provider and keeps it counted in `queued` until it is answered or the link
    /// closes; settles `pending` then.
    static QCoro::Task<void> deliver(QPointer<hostlink::FrameChannel> channel, QJsonObject body,
        std::shared_ptr<MessageQueue> queued, qint64 size, std::shared_ptr<PendingMessage> pending);
    /// Waits until the process ended, `done` holds, or `limit` passed; true when the process ended.
    QCoro::Task<bool> waitFor(Duration limit, std::shared_ptr<bool> done = {});
    QCoro::Task<void> terminate();
    QCoro::Task<void> reap();

    QString m_executable;
    Timing m_timing;
    int m_maxQueuedMessages;
    qint64 m_maxQueuedMessageBytes;
    int m_replyMs;
    std::shared_ptr<NetworkChangeRecord> m_record;
    QString m_recordLabel;
    QString m_holder;
    QProcess *m_process = nullptr;
    QPointer<hostlink::FrameChannel> m_channel;
    bool m_exited = false;
    bool m_stopping = false;
    bool m_terminating = false;
    std::shared_ptr<bool> m_stopAnswered = std::make_shared<bool>(false);
    /// Bytes of the messages waiting for the provider; shared with those
    /// messages' requests, which may outlive the session.
    struct MessageQueue {
        int count = 0;
        qint64 bytes = 0;
    };
    std::shared_ptr<MessageQueue> m_queuedMessages = std::make_shared<MessageQueue>();
};

} // namespace kx::tunneld
