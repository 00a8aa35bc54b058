#pragma once

#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"
#include "platform/hostlink/ConnectionState.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/HostEvents.h"
#include "platform/tunneld/HostModule.h"
#include "platform/tunneld/ProfileStore.h"
#include "platform/tunneld/ProviderRegistry.h"
#include "platform/tunneld/ProviderSession.h"

#include <QObject>
#include <QPointer>
#include <map>

namespace kx::tunneld {

/// The tunnel profiles of the host: keeps them, starts and stops their
/// providers, relays messages, sleep and wake, reports status and starts
/// on-demand tunnels again after their provider ended on its own.
class TunnelModule : public QObject, public HostModule {
    Q_OBJECT
public:
    struct Settings {
        QString profileDirectory;
        QString providerDirectory;
        /// First wait before an on-demand restart; doubled after each restart up to backoffMax.
        Duration backoffBase = std::chrono::seconds(5);
        Duration backoffMax = std::chrono::minutes(5);
        ProviderSession::Timing timing;
    };

    TunnelModule(Settings settings, HostEvents &events, QObject *parent = nullptr);
    ~TunnelModule() override;

    /// Reads the saved profiles. Throws PlatformError when the profile
    /// directory cannot be used.
    void open();

    QStringList requestNames() const override;
    QCoro::Task<QJsonObject> handle(QString name, QJsonObject body, Caller caller) override;
    QCoro::Task<void> willSleep() override;
    void didWake() override;

    /// Stops every running tunnel (the host is going down).
    QCoro::Task<void> shutdown();

    hostlink::ConnectionState connectionState(const QString &identifier) const;

private:
    struct Runtime {
        uid_t owner = 0;
        VPNStatus status = VPNStatus::disconnected;
        std::optional<QDateTime> connectedDate;
        QPointer<ProviderSession> session;
        bool startCompleted = false;
        bool settingsApplied = false;
        bool reasserting = false;
        /// The app (or a removal, or the host's shutdown) asked for the stop.
        bool stopRequested = false;
        bool startAfterStop = false;
        QVariantMap startOptions;
        Duration backoff { 0 };
        CancelToken restart;
    };

    StoredProfile requireAccess(const QJsonObject &body, const Caller &caller) const;
    QJsonObject describe(const StoredProfile &stored) const;

    QJsonObject loadAll(const Caller &caller) const;
    QJsonObject save(const QJsonObject &body, const Caller &caller);
    QJsonObject remove(const QJsonObject &body, const Caller &caller);
    QJsonObject start(const QJsonObject &body, const Caller &caller);
    QJsonObject stop(const QJsonObject &body, const Caller &caller);
    QCoro::Task<QJsonObject> message(QJsonObject body, Caller caller);

    Runtime &runtimeFor(const StoredProfile &stored);
    void launch(const StoredProfile &stored, const QVariantMap &options);
    QCoro::Task<void> runStart(QString identifier, QPointer<ProviderSession> session, hostlink::ProviderStart start);
    void stopTunnel(const QString &identifier, hostlink::StopReason reason, bool requested);
    QCoro::Task<void> stopSession(QPointer<ProviderSession> session, int reason);
    void onExited(const QString &identifier, ProviderSession *session);
    void scheduleRestart(const QString &identifier);
    QCoro::Task<void> restartAfter(QString identifier, Duration delay, CancelToken token);
    void cancelRestart(Runtime &runtime);
    void updateStatus(const QString &identifier);
    void setStatus(const QString &identifier, VPNStatus status);

    Settings m_settings;
    HostEvents &m_events;
    ProfileStore m_store;
    ProviderRegistry m_registry;
    std::map<QString, Runtime> m_runtimes;
};

} // namespace kx::tunneld
