#pragma once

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

namespace kx::hostlink {

class FrameChannel;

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

    /// Sends one request and returns its result. Throws the host's
    /// PlatformError, or HostError::notConnected when the host cannot be
    /// reached or the link breaks before the reply.
    QCoro::Task<QJsonObject> call(QString request, QJsonObject body = {});
    /// call() with the reply's sequence among received frames, to tell a
    /// snapshot in a reply from an event handled before the caller resumed.
    QCoro::Task<FrameChannel::Reply> exchange(QString request, QJsonObject body = {});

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
    /// Internal: a connect attempt ended (either way).
    void connectAttemptFinished();

private:
    QCoro::Task<void> ensureConnected();
    void onEvent(const QString &name, const QJsonObject &body);

    QString m_socketPath;
    QPointer<FrameChannel> m_channel;
    bool m_connecting = false;
};

} // namespace kx::hostlink
