#pragma once

#include "platform/async/AsyncLock.h"
#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"
#include "platform/hostlink/ConnectionState.h"
#include "platform/tunneld/HostBounds.h"
#include "platform/tunneld/HostEvents.h"
#include "platform/tunneld/HostModule.h"
#include "platform/tunneld/NetworkChangeRecord.h"
#include "platform/tunneld/ProfileWriter.h"
#include "platform/tunneld/TunnelSlot.h"
#include "platform/tunneld/personal/PersonalNetwork.h"
#include "platform/tunneld/personal/PersonalProfileStore.h"
#include "platform/vici/ViciClient.h"

#include <QCommandLineOption>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QCommandLineParser;

namespace kx::tunneld {

/// The personal (IKEv2) VPN of the tunnel host: one configuration per user,
/// connected through strongSwan's charon over its VICI socket. A tunnel takes
/// the machine's tunnel slot, shared with the packet tunnels, from its start
/// until its network changes are undone. The EAP password arrives with each
/// start request and goes only into charon's memory (load-shared) for that run:
/// it is unloaded when the tunnel stops, fails or is removed, and every other
/// user's connection and secret leave charon before a user's are loaded.
/// While a tunnel is up the module puts the server's DNS servers on the
/// machine (charon's resolve plugin lists them in a file of the host's) and
/// blocks IPv6 unless the tunnel carries it, recording each change first.
class PersonalVPNModule : public QObject, public HostModule {
    Q_OBJECT
public:
    struct Settings {
        QString profileDirectory = QStringLiteral("/var/lib/keldrix-tunneld/personal");
        /// charon's VICI socket.
        QString viciSocket = QStringLiteral("/var/run/charon.vici");
        /// How long charon may take to bring a tunnel up (or fail) before the attempt counts as failed.
        std::chrono::milliseconds initiateTimeout = std::chrono::seconds(30);
        /// On-demand restarts after a lost tunnel: first wait, doubled up to the maximum.
        Duration backoffBase = std::chrono::seconds(5);
        Duration backoffMax = std::chrono::minutes(5);
        /// Where charon's resolve plugin lists the DNS servers its tunnels were given
        /// (`charon.plugins.resolve.file` of the charon the host drives).
        QString dnsFile = QStringLiteral("/run/keldrix-tunneld/charon-dns.conf");
        /// How the tunnels' DNS servers and IPv6 block are put on the machine.
        PersonalNetwork::Options network;
        /// The host's record of network changes, shared with its other modules. Without one no tunnel
        /// comes up: its changes could not be undone after a crash.
        std::shared_ptr<NetworkChangeRecord> networkRecord;
        /// The machine's one tunnel, shared with the host's other modules; one of the module's own when unset.
        std::shared_ptr<TunnelSlot> slot;
        /// How long a start waits for the user's other tunnel to give the machine up.
        Duration queuedStartTimeout = std::chrono::seconds(30);
        /// The host's limits: on-demand rules per profile, a stored profile's size.
        HostBounds bounds;
        /// Retries of the start's look at charon: the first wait, doubled up to the maximum.
        Duration reconcileRetryBase = std::chrono::seconds(1);
        Duration reconcileRetryMax = std::chrono::seconds(60);
        /// Writes the configuration files, shared with the host's other modules; one of the module's own when unset.
        std::shared_ptr<ProfileWriter> writer;
        /// How long the start's look at charon waits for each answer; a charon silent for longer holds
        /// back only the personal VPN's starts.
        std::chrono::milliseconds reconcileReplyTimeout = std::chrono::seconds(10);
    };

    /// The host's command-line options for this module, and the settings they give.
    static QList<QCommandLineOption> options();
    static Settings settingsFrom(const QCommandLineParser &parser);

    PersonalVPNModule(Settings settings, HostEvents &events, QObject *parent = nullptr);
    ~PersonalVPNModule() override;

    /// Prepares the configuration directory and starts taking stock of charon: until that has decided,
    /// the machine's tunnel slot refuses every start. Throws PlatformError.
    void open();
    /// The host's stop, once no event loop runs any more: takes the users' tunnels and secrets out of
    /// charon with blocking calls and gives their network changes back to the record. Any number of times.
    void close();

    /// The network record's holders of this module: their changes stay in place at the host's start
    /// (NetworkChangeRecord::open) until the look at charon knows whether their tunnel still runs.
    static bool isOwnHolder(const QString &holder);
    /// The refusal of a start while the host has not yet taken stock of charon.
    static const QString reconcilingText;
    /// The refusal of a personal start while charon takes connections and does not answer.
    static const QString charonSilentText;

    QStringList requestNames() const override;
    QCoro::Task<QJsonObject> handle(QString name, QJsonObject body, Caller caller) override;

    QJsonObject connection(uid_t uid) const;

private:
    struct Runtime {
        VPNStatus status = VPNStatus::disconnected;
        std::optional<QDateTime> connectedDate;
        std::optional<PlatformError> lastError;
        /// Counts starts and stops; a finishing attempt of an older generation changes nothing.
        quint64 generation = 0;
        /// The connection and secret are loaded in charon.
        bool loaded = false;
        /// A start or an on-demand restart keeps the machine's tunnel slot; the slot is given up once this is
        /// false and the tunnel's network changes are undone.
        bool wantsSlot = false;
        /// Wakes a start that waits for the slot.
        CancelToken slotWait;
        QString username;
        Duration backoff { 0 };
        CancelToken restart;
        /// The tunnel's DNS servers and IPv6 block, while they are applied.
        std::unique_ptr<PersonalNetwork> network;
        /// The user's one teardown is queued or running; stops and removes meanwhile join it.
        bool tearingDown = false;
        /// The user's one start coroutine runs; later starts leave their password here for it.
        bool starting = false;
        std::optional<QString> startPassword;
        personal::IKEv2ProtocolRecord startProtocol;
    };

    QJsonObject load(uid_t uid);
    /// Answered once the writer has written the file.
    QCoro::Task<QJsonObject> save(QJsonObject body, uid_t uid);
    /// Answered at once; the file goes through the writer.
    QJsonObject remove(uid_t uid);
    QCoro::Task<void> removeFile(uid_t uid, std::function<void()> removal);
    QJsonObject start(const QJsonObject &body, uid_t uid);
    QJsonObject stop(uid_t uid);

    /// Runs the user's starts one after the other, each with the password its request left: one coroutine
    /// per user, however many starts and stops come.
    QCoro::Task<void> runStarts(uid_t uid);
    QCoro::Task<void> connectTunnel(
        uid_t uid, quint64 generation, personal::IKEv2ProtocolRecord protocol, QString password);
    /// Brings the loaded connection up; returns the failure, if any.
    QCoro::Task<std::optional<PlatformError>> initiate(uid_t uid);
    /// Puts the up tunnel's DNS servers and IPv6 block on the machine, unless `current` says the attempt
    /// was overtaken meanwhile; returns the failure, if any.
    QCoro::Task<std::optional<PlatformError>> applyNetwork(uid_t uid, std::function<bool()> current);
    /// Takes them off again; never throws.
    void revertNetwork(uid_t uid);
    /// The tunnel slot's name for the user's tunnel (also its holder in the network record).
    static QString holderOf(uid_t uid);
    /// Gives the slot up once the user's tunnel no longer wants it; its network changes must be undone.
    void releaseSlot(uid_t uid);
    /// Waits until the user's start holds the slot alone; the failure when it does not in time.
    QCoro::Task<std::optional<PlatformError>> waitForSlot(uid_t uid, quint64 generation);
    /// Another tunnel of the same user takes the machine: ours stops.
    void onGiveWay(const QString &holder);
    /// Takes every other user's tunnel, connection and secret out of charon, so that charon holds one
    /// user's secret at a time: charon matches a secret's owners loosely, and any of its secrets could
    /// answer a server. Throws ForeignSecrets, touching nothing, when charon holds passwords that are not ours.
    QCoro::Task<void> unloadOthers(vici::ViciClient &client, uid_t uid);
    /// Unloads the user's connection and secret; the caller has terminated its tunnel.
    QCoro::Task<void> unloadOwn(vici::ViciClient &client, uid_t uid);
    /// Takes the user's tunnel and secret out of charon. The caller holds the user's lock.
    QCoro::Task<void> teardown(uid_t uid);
    /// Starts the user's one teardown, or joins the one queued: the status goes to disconnected when it ends.
    void beginTeardown(uid_t uid);
    /// The user's one teardown: its terminate at once (on the teardown's one VICI connection), the rest
    /// in its turn after the operations already queued for the user.
    QCoro::Task<void> queuedTeardown(uid_t uid);
    /// Ends an attempt still under way at once, so a stop need not wait for it; returns the connection
    /// it used, nothing when charon could not be reached.
    QCoro::Task<std::unique_ptr<vici::ViciClient>> terminateNow(uid_t uid);
    /// Serialises the charon operations of one user: load, initiate and teardown never interleave.
    /// Shared with the coroutines that hold it, which may outlive the module.
    std::shared_ptr<AsyncLock> lockFor(uid_t uid);
    QCoro::Task<void> restartAfter(uid_t uid, quint64 generation, Duration delay, CancelToken token);
    QCoro::Task<std::unique_ptr<vici::ViciClient>> openVici();
    QCoro::Task<void> watchEvents();
    /// How a look at charon ended.
    enum class Stock {
        /// Done, or nothing listens on the socket: nothing of ours runs in a charon that is not there.
        taken,
        /// charon failed or broke the connection: a tunnel of ours may be up in it.
        failed,
        /// charon took the connection and did not answer in time.
        silent,
    };
    /// At start: takes stock of what an earlier run of the host left in charon under our name prefix.
    /// Connections of users without a saved configuration are unloaded (their SAs terminated, their secrets
    /// dropped); those of users with one are adopted, so that a stop or removal takes them down, unless the
    /// earlier run's network changes were undone already (charon was silent before). Nothing without our
    /// prefix is touched.
    QCoro::Task<Stock> reconcileCharon();
    /// reconcileCharon() until it has taken stock, with back-off; then frees the tunnel slot and undoes the
    /// network changes an earlier run left for tunnels that were not adopted. A charon that stays silent
    /// frees the slot for packet tunnels at its first silence and undoes those changes then.
    QCoro::Task<void> reconcileUntilDecided();
    /// Undoes the network changes an earlier run left for the personal tunnels that were not adopted.
    void undoLeftovers();
    void onViciEvent(const QByteArray &name, const vici::ViciMessage &message);

    Runtime &runtime(uid_t uid) { return m_runtimes[uid]; }
    void setStatus(uid_t uid, VPNStatus status);

    Settings m_settings;
    HostEvents &m_events;
    PersonalProfileStore m_store;
    std::map<uid_t, Runtime> m_runtimes;
    std::map<uid_t, std::shared_ptr<AsyncLock>> m_locks;
    std::unique_ptr<vici::ViciClient> m_watcher;
    bool m_watching = false;
    /// The earlier run's network changes were undone before charon was taken stock of: a tunnel of that
    /// run found later is unloaded, not adopted.
    bool m_leftoversUndone = false;
};

} // namespace kx::tunneld
