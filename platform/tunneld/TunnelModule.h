#pragma once

#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"
#include "platform/hostlink/ConnectionState.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/HostEvents.h"
#include "platform/tunneld/HostModule.h"
#include "platform/tunneld/NetworkChangeRecord.h"
#include "platform/tunneld/ProfileStore.h"
#include "platform/tunneld/ProfileWriter.h"
#include "platform/tunneld/ProviderRegistry.h"
#include "platform/tunneld/ProviderSession.h"
#include "platform/tunneld/SharedDirectories.h"
#include "platform/tunneld/TunnelSlot.h"
#include "platform/tunneld/WebAPIPolicy.h"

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
        /// The host's list of allowed web APIs.
        QString webAPIConfig = WebAPIPolicy::defaultPath;
        /// The web API allowed when that list does not exist.
        QString defaultWebAPI;
        /// Where the applications' shared folders are made.
        QString sharedBase = SharedDirectories::defaultBase;
        /// First wait before an on-demand restart; doubled after each restart up to backoffMax.
        Duration backoffBase = std::chrono::seconds(5);
        Duration backoffMax = std::chrono::minutes(5);
        ProviderSession::Timing timing;
        /// Where providers' network changes are recorded (shared with the host's other modules).
        std::shared_ptr<NetworkChangeRecord> networkRecord;
        /// The machine's one tunnel, shared with the host's other modules; one of the module's own when unset.
        std::shared_ptr<TunnelSlot> slot;
        /// How long a start waits for the user's other tunnel to give the machine up before it is dropped
        /// (the application's own connect budget).
        Duration queuedStartTimeout = std::chrono::seconds(30);
        /// Profile sizes and counts, messages in flight and queued for a provider.
        HostBounds bounds;
        /// Writes the profile files, shared with the host's other modules; one of the module's own when unset.
        std::shared_ptr<ProfileWriter> writer;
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

    QJsonObject loadAll(const QJsonObject &body, const Caller &caller) const;
    /// Throws HostError::webAPINotAllowed when the profile names a web API the host's configuration does not list.
    void requireAllowedWebAPI(const hostlink::TunnelProfile &profile) const;
    /// The tunnel slot's name for a profile's tunnel.
    static QString holderOf(const QString &identifier);
    /// Launches the start that waited for the same user's other tunnel to end.
    void startWaiting();
    /// Drops the start that waits for the machine, giving up its claim; `error`, when set, goes to its owner.
    void dropWaiting(const std::optional<PlatformError> &error);
    QCoro::Task<void> expireWaiting(QString identifier, Duration timeout, CancelToken token);
    /// Another tunnel of the same user takes the machine: ours ends, or stops waiting for it.
    void onGiveWay(const QString &holder);
    /// Checked and reserved at once; the reply comes once the writer has written the file.
    QCoro::Task<QJsonObject> save(QJsonObject body, Caller caller);
    /// The same for the removal of the file; the tunnel stops once the file is gone.
    QCoro::Task<QJsonObject> remove(QJsonObject body, Caller caller);
    QJsonObject start(const QJsonObject &body, const Caller &caller);
    QJsonObject stop(const QJsonObject &body, const Caller &caller);
    QCoro::Task<QJsonObject> message(QJsonObject body, Caller caller);
    QJsonObject sharedDirectory(const QJsonObject &body, const Caller &caller);
    /// The web API entry of the profile's "baseURL"; nothing when it names none.
    std::optional<WebAPIPolicy::Entry> webAPIOf(const hostlink::TunnelProfile &profile) const;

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
    void setStatus(const QString &identifier, VPNStatus status, const std::optional<PlatformError> &error = {});

    Settings m_settings;
    HostEvents &m_events;
    ProfileStore m_store;
    ProviderRegistry m_registry;
    WebAPIPolicy m_webAPIs;
    /// Messages waiting for their provider, per connection; shared with the
    /// waiting requests, which may outlive the module.
    std::shared_ptr<std::map<quint64, int>> m_messagesInFlight = std::make_shared<std::map<quint64, int>>();
    SharedDirectories m_sharedDirectories;
    std::map<QString, Runtime> m_runtimes;
    /// A start waiting for the same user's other tunnel to end, and its options.
    QString m_startWhenFree;
    QVariantMap m_startWhenFreeOptions;
    CancelToken m_startWhenFreeExpiry;
};

} // namespace kx::tunneld
