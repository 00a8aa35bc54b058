#pragma once

#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"
#include "platform/hostlink/ConnectionState.h"
#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/hostlink/ProviderStatus.h"
#include "platform/hostlink/VPNStatusNotice.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalSocket;

namespace kx::hostlink {

class FrameChannel;
struct ConnectRound;

/// The application's connection to the tunnel host. Connects on first use and
/// again after the host went away; every connection subscribes to status
/// changes, which arrive as tunnelStatusChanged() and as the
/// VPNStatusDidChange notification.
class HostClient : public QObject {
    Q_OBJECT
public:
    /// The process's client, on defaultSocketPath().
    static HostClient &shared();
    /// KELDRIX_TUNNELD_SOCKET when set, else the production socket path.
    static QString defaultSocketPath();

    explicit HostClient(QString socketPath, QObject *parent = nullptr);
    ~HostClient() override;

    const QString &socketPath() const { return m_socketPath; }

    /// How long one request waits for its reply, the subscribe of a new
    /// connection included: the host answers every request at once, so one
    /// that takes longer is stopped or hung.
    static constexpr Duration requestDeadline = std::chrono::seconds(10);
    /// personal.remove's: the host tears the personal VPN down before it answers.
    static constexpr Duration personalRemoveDeadline = std::chrono::seconds(60);

    /// Sends one request and returns its result. Throws the host's
    /// PlatformError, HostError::notConnected when the host cannot be reached
    /// or the link breaks before the reply, HostError::notAnswering when the
    /// reply does not come within the request's deadline, and
    /// CancellationError as soon as `token` is cancelled. A request given up
    /// on stays sent: the host may still act on it, and its late reply is
    /// dropped.
    QCoro::Task<QJsonObject> call(QString request, QJsonObject body = {}, CancelToken token = {});
    /// call() with the reply's sequence among received frames, to tell a
    /// snapshot in a reply from an event handled before the caller resumed.
    QCoro::Task<FrameChannel::Reply> exchange(QString request, QJsonObject body = {}, CancelToken token = {});
    /// call() for a process about to end: the request is written at once onto the link that is open,
    /// even while that link's subscribe is still unanswered, so that it is in the host's socket whether
    /// the host answers or not. Without an open link it waits only for the socket's connect, not for the
    /// subscribe. Throws like call().
    QCoro::Task<QJsonObject> callAtOnce(QString request, QJsonObject body = {});
    /// Hands what waits unsent on the open link to the kernel, waiting for the socket (blocking) at most
    /// `bound`. True when nothing is left unsent.
    bool flush(Duration bound);

    /// The clock of the request deadlines (tests); the system clock when null. Not the
    /// process's shared clock: a test clock that jumps to its next sleeper would expire every
    /// request to a real host at once.
    void setDeadlineClock(Clock *clock) { m_deadlineClock = clock; }

    /// Asks the host whether the provider `bundleIdentifier` is registered
    /// and safe to run. Throws like call().
    QCoro::Task<ProviderStatus> providerStatus(QString bundleIdentifier);

    /// Has the host make (or repair) the caller's own folder for the shared
    /// files of the application `applicationIdentifier` and returns its path.
    /// The application asks before it writes the token file. Throws like call().
    QCoro::Task<QString> sharedDirectory(QString applicationIdentifier);

    bool isConnected() const;

signals:
    void eventReceived(const QString &name, const QJsonObject &body);
    void tunnelStatusChanged(const QString &identifier, const kx::hostlink::ConnectionState &state);
    /// The link to the host that was up ended (the host stopped or restarted). Pushed states are stale from
    /// here on; the next call connects again.
    void linkLost();

private:
    /// The connect under way, started now when there is none.
    std::shared_ptr<ConnectRound> roundUnderWay();
    QCoro::Task<void> ensureConnected(CancelToken token);
    QCoro::Task<void> connectRound(std::shared_ptr<ConnectRound> round);
    FrameChannel::Wait waitFor(const QString &request, CancelToken token) const;
    void onEvent(const QString &name, const QJsonObject &body);

    QString m_socketPath;
    QPointer<FrameChannel> m_channel;
    /// The socket under m_channel, which owns it.
    QPointer<QLocalSocket> m_socket;
    /// The connect under way, which every caller waits for.
    std::shared_ptr<ConnectRound> m_round;
    Clock *m_deadlineClock = nullptr;
};

} // namespace kx::hostlink
