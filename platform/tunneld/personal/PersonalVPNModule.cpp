#include "platform/tunneld/personal/PersonalVPNModule.h"

#include "platform/async/Detach.h"
#include "platform/tunneld/personal/CharonMessages.h"
#include "platform/tunneld/personal/PersonalLog.h"
#include "platform/tunneld/personal/PersonalProfileRules.h"
#include "platform/vici/ViciBlockingClient.h"
#include "platform/vici/ViciErrors.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QFileInfo>
#include <set>

namespace kx::tunneld {

using personal::PersonalProfile;
using personal::PersonalVPNError::domain;
namespace PersonalVPNError = personal::PersonalVPNError;

namespace {

const QString kViciSocketOption = QStringLiteral("vici-socket");
const QString kPersonalDirectoryOption = QStringLiteral("personal-profiles");
const QString kDNSFileOption = QStringLiteral("charon-dns-file");
constexpr int kTerminateTimeoutMs = 5000;
constexpr auto kShutdownCallTimeout = std::chrono::milliseconds(kTerminateTimeoutMs + 2000);
const QByteArray kNamePrefix = "keldrix-personal-";

bool isUp(VPNStatus status)
{
    return status == VPNStatus::connecting || status == VPNStatus::connected || status == VPNStatus::reasserting;
}

/// Nothing answers on charon's socket: charon is not running (yet).
class CharonMissing : public vici::ViciConnectionError {
public:
    explicit CharonMissing(const QString &socket)
        : vici::ViciConnectionError(
            ("IKEv2 is unavailable until charon runs (nothing answers on " + socket + ")").toStdString())
    { }
};

/// charon holds shared secrets of other clients: passwords it could answer our users' servers with.
class ForeignSecrets : public std::runtime_error {
public:
    ForeignSecrets()
        : std::runtime_error("the machine's IKEv2 service (charon) keeps VPN passwords of its own; the personal VPN "
                             "cannot use it until an administrator moves them to another charon")
    { }
};

/// swanctl names each shared secret after its type ("eap-...", "xauth-...", "ike-...", "ppk-..."); other
/// clients' ids tell nothing, so count as passwords too. IKE pre-shared keys and PPKs are no EAP or XAuth
/// password and cannot answer an EAP exchange.
bool isForeignPassword(const QByteArray &id)
{
    return !id.startsWith(kNamePrefix) && !id.startsWith("ike") && !id.startsWith("ppk");
}

PlatformError daemonUnavailable(const std::exception &error)
{
    if (dynamic_cast<const CharonMissing *>(&error))
        return PlatformError(
            PersonalVPNError::domain, PersonalVPNError::daemonUnavailable, QString::fromUtf8(error.what()));
    return PlatformError(PersonalVPNError::domain, PersonalVPNError::daemonUnavailable,
        QStringLiteral("the IKEv2 service (charon) cannot be used: ") + QString::fromUtf8(error.what()));
}

std::optional<uid_t> uidOfName(const QByteArray &name)
{
    if (!name.startsWith(kNamePrefix))
        return std::nullopt;
    bool ok = false;
    const uint uid = name.mid(kNamePrefix.size()).toUInt(&ok);
    return ok ? std::optional<uid_t>(uid_t(uid)) : std::nullopt;
}

} // namespace

QList<QCommandLineOption> PersonalVPNModule::options()
{
    const Settings defaults;
    return {
        QCommandLineOption(
            kViciSocketOption, QStringLiteral("charon's VICI socket."), QStringLiteral("path"), defaults.viciSocket),
        QCommandLineOption(kPersonalDirectoryOption, QStringLiteral("Personal VPN configuration directory."),
            QStringLiteral("dir"), defaults.profileDirectory),
        QCommandLineOption(kDNSFileOption,
            QStringLiteral("Where charon's resolve plugin lists the DNS servers of its tunnels."),
            QStringLiteral("file"), defaults.dnsFile),
    };
}

PersonalVPNModule::Settings PersonalVPNModule::settingsFrom(const QCommandLineParser &parser)
{
    Settings settings;
    settings.viciSocket = parser.value(kViciSocketOption);
    settings.profileDirectory = parser.value(kPersonalDirectoryOption);
    settings.dnsFile = parser.value(kDNSFileOption);
    return settings;
}

PersonalVPNModule::PersonalVPNModule(Settings settings, HostEvents &events, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_events(events)
    , m_store(m_settings.profileDirectory, m_settings.bounds.maxPersonalProfileBytes)
{
    if (!m_settings.slot)
        m_settings.slot = std::make_shared<TunnelSlot>();
    if (!m_settings.writer)
        m_settings.writer = std::make_shared<ProfileWriter>();
    connect(m_settings.slot.get(), &TunnelSlot::released, this, [this] {
        for (auto &[uid, runtime] : m_runtimes)
            runtime.slotWait.cancel();
    });
    connect(m_settings.slot.get(), &TunnelSlot::giveWayRequested, this, &PersonalVPNModule::onGiveWay);
}

const QString PersonalVPNModule::reconcilingText
    = QStringLiteral("the tunnel host is still taking stock of the IKEv2 service (charon); try again shortly");

const QString PersonalVPNModule::charonSilentText
    = QStringLiteral("charon does not answer: the IKEv2 service takes connections but gives no reply; the personal "
                     "VPN can start once it answers again");

bool PersonalVPNModule::isOwnHolder(const QString &holder)
{
    return holder.startsWith(QStringLiteral("personal/"));
}

PersonalVPNModule::~PersonalVPNModule()
{
    close();
}

void PersonalVPNModule::close()
{
    // The host is going down and no event loop runs any more: take the users'
    // tunnels and secrets out of charon with blocking calls, so nothing is left
    // running that no one manages.
    for (auto &[uid, runtime] : m_runtimes) {
        runtime.restart.cancel();
        if (!isUp(runtime.status) && !runtime.loaded) {
            runtime.network.reset();
            continue;
        }
        try {
            vici::ViciBlockingClient client;
            client.connectTo(m_settings.viciSocket, kShutdownCallTimeout);
            client.request("terminate", CharonMessages::terminate(uid, kTerminateTimeoutMs));
            client.request("unload-conn", CharonMessages::unloadConnection(uid));
            client.request("unload-shared", CharonMessages::unloadSharedSecret(uid));
        } catch (const vici::ViciError &error) {
            qCWarning(lcPersonal).noquote()
                << "personal VPN of uid" << uid << "left in charon at shutdown:" << error.what();
        }
        runtime.network.reset();
    }
    for (const auto &[uid, runtime] : m_runtimes)
        m_settings.slot->release(holderOf(uid));
    m_runtimes.clear();
}

void PersonalVPNModule::open()
{
    m_store.open();
    // strongSwan's resolve plugin prefers this program to its file whenever it exists.
    if (QFileInfo::exists(QStringLiteral("/sbin/resolvconf")))
        qWarning().noquote() << "personal VPN: charon hands its tunnels' DNS servers to /sbin/resolvconf, not to"
                             << m_settings.dnsFile << "- the host applies none";
    // No tunnel of either kind starts before it is known whether one of an earlier run still holds the machine.
    const PlatformError reconciling(HostError::domain, HostError::tunnelBusy, reconcilingText);
    m_settings.slot->holdBack(TunnelSlot::Kind::packetTunnel, reconciling);
    m_settings.slot->holdBack(TunnelSlot::Kind::personal, reconciling);
    detach(this, reconcileUntilDecided(), "charon reconciliation");
}

QCoro::Task<void> PersonalVPNModule::reconcileUntilDecided()
{
    QPointer<PersonalVPNModule> self(this);
    Duration wait = m_settings.reconcileRetryBase;
    for (;;) {
        const Stock stock = co_await reconcileCharon();
        if (!self)
            co_return;
        if (stock == Stock::taken)
            break;
        if (stock == Stock::silent && m_settings.slot->isHeldBack(TunnelSlot::Kind::packetTunnel)) {
            // A hung charon must not keep every tunnel from the machine: packet tunnels start from now on,
            // and the earlier run's IPv6 block and DNS go. A tunnel of that run still up in charon would
            // then share the machine with them.
            qCWarning(lcPersonal).noquote()
                << "personal VPN: charon does not answer; packet tunnels start without waiting for it, and one "
                   "tunnel per machine cannot be promised until charon answers";
            m_settings.slot->endHoldBack(TunnelSlot::Kind::packetTunnel);
            m_settings.slot->holdBack(TunnelSlot::Kind::personal,
                PlatformError(PersonalVPNError::domain, PersonalVPNError::daemonUnavailable, charonSilentText));
            m_leftoversUndone = true;
            undoLeftovers();
        }
        qCInfo(lcPersonal).noquote() << "personal VPN: charon taken stock of again in"
                                     << std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() << "ms";
        // Not cancelled when the module goes: the sleep ends by itself and finds it gone.
        co_await Clock::shared().sleep(wait);
        if (!self)
            co_return;
        wait = std::min(wait * 2, m_settings.reconcileRetryMax);
    }
    m_settings.slot->endHoldBack(TunnelSlot::Kind::packetTunnel);
    m_settings.slot->endHoldBack(TunnelSlot::Kind::personal);
    undoLeftovers();
}

void PersonalVPNModule::undoLeftovers()
{
    // What an earlier run put on the machine for a tunnel that is not running now.
    if (const auto &record = m_settings.networkRecord) {
        for (const auto &holder : record->holders()) {
            if (!isOwnHolder(holder))
                continue;
            bool ok = false;
            const uid_t uid = uid_t(holder.mid(holder.indexOf(QLatin1Char('/')) + 1).toUInt(&ok));
            const auto it = ok ? m_runtimes.find(uid) : m_runtimes.end();
            if (it != m_runtimes.end() && it->second.network)
                continue;
            qCInfo(lcPersonal).noquote() << "undoing the network changes" << holder << "left behind";
            detach(nullptr, record->revert(holder), "personal VPN leftover revert");
        }
    }
}

QCoro::Task<PersonalVPNModule::Stock> PersonalVPNModule::reconcileCharon()
{
    QPointer<PersonalVPNModule> self(this);
    const auto uidOf = uidOfName;
    // Sections of the events, with the IKE SA's state where the section tells one.
    const auto sections = [](const std::vector<vici::ViciMessage> &events) {
        std::vector<std::pair<QByteArray, QByteArray>> names;
        for (const auto &event : events) {
            for (const auto &entry : event.entries()) {
                if (entry.kind == vici::ViciMessage::Entry::Kind::Section)
                    names.emplace_back(entry.name, entry.section->value("state").value_or(QByteArray()));
            }
        }
        return names;
    };
    try {
        auto client = co_await openVici();
        if (!self)
            co_return Stock::taken;
        client->setReplyTimeout(m_settings.reconcileReplyTimeout);
        const auto conns = co_await client->streamedCommand("list-conns", {}, "list-conn");
        if (!self)
            co_return Stock::taken;
        const auto sas
            = co_await client->streamedCommand("list-sas", vici::ViciMessage().set("noblock", "yes"), "list-sa");
        if (!self)
            co_return Stock::taken;
        std::map<uid_t, bool> found; // uid -> an IKE SA is up
        for (const auto &[name, state] : sections(conns.events)) {
            if (const auto uid = uidOf(name))
                found.emplace(*uid, false);
        }
        // Only an established SA is a tunnel to adopt; one still negotiating was cut off with its host.
        for (const auto &[name, state] : sections(sas.events)) {
            if (const auto uid = uidOf(name))
                found[*uid] = found[*uid] || state == "ESTABLISHED";
        }
        for (const auto &entry : found) {
            // Named copies, not a structured binding: lambdas below capture the uid.
            const uid_t uid = entry.first;
            const bool up = entry.second;
            bool saved = true;
            try {
                saved = m_store.load(uid).has_value();
            } catch (const PlatformError &) {
                // a damaged file is still the user's configuration
            }
            // Only a tunnel that is up is adopted, and only while it can have the machine to itself: anything
            // else of ours goes, secret included.
            if (saved && up && (runtime(uid).generation != 0 || runtime(uid).loaded))
                continue; // already taken up by a request of this run
            if (saved && up && !m_leftoversUndone && m_settings.slot->adopt(holderOf(uid), uid)) {
                auto &rt = runtime(uid);
                rt.loaded = true;
                rt.wantsSlot = true;
                watchEvents();
                // The host's start undid the tunnel's DNS and IPv6 block with the rest of its record: again.
                // A request of this run that comes meanwhile decides instead.
                const auto failure = co_await applyNetwork(uid, [this, uid] { return runtime(uid).generation == 0; });
                if (!self)
                    co_return Stock::taken;
                if (runtime(uid).generation != 0)
                    continue;
                if (!failure) {
                    setStatus(uid, VPNStatus::connected);
                    continue;
                }
                qWarning().noquote() << "personal VPN of uid" << uid << "taken down:" << failure->message();
                runtime(uid).lastError = *failure;
                runtime(uid).wantsSlot = false;
                ++runtime(uid).generation;
                setStatus(uid, VPNStatus::disconnecting);
                beginTeardown(uid);
                continue;
            }
            if (m_runtimes.count(uid) && (runtime(uid).generation != 0 || runtime(uid).loaded))
                continue; // a request of this run decides
            qCWarning(lcPersonal).noquote()
                << "personal VPN of uid" << uid << "left in charon by an earlier run: unloading";
            co_await client->request("terminate", CharonMessages::terminate(uid, kTerminateTimeoutMs));
            co_await client->request("unload-conn", CharonMessages::unloadConnection(uid));
            co_await client->request("unload-shared", CharonMessages::unloadSharedSecret(uid));
            if (!self)
                co_return Stock::taken;
        }
        // Secrets of ours without a tunnel that was adopted: by their ids only, the machine's own stay.
        const auto shared = co_await client->request("get-shared", {});
        if (!self)
            co_return Stock::taken;
        for (const auto &id : shared.list("keys")) {
            const auto uid = uidOf(id);
            if (!uid || (m_runtimes.count(*uid) && (runtime(*uid).generation != 0 || runtime(*uid).loaded)))
                continue;
            qCWarning(lcPersonal).noquote() << "personal VPN secret of uid" << *uid << "left in charon: unloading";
            co_await client->request("unload-shared", CharonMessages::unloadSharedSecret(*uid));
            if (!self)
                co_return Stock::taken;
        }
    } catch (const CharonMissing &error) {
        // No charon (yet): nothing of ours can be running in it.
        qCInfo(lcPersonal).noquote() << "personal VPN:" << error.what();
    } catch (const vici::ViciTimeoutError &error) {
        qCWarning(lcPersonal).noquote() << "personal VPN: charon not reconciled at start:" << error.what();
        co_return Stock::silent;
    } catch (const vici::ViciError &error) {
        // charon runs but did not tell: a tunnel of ours may be up in it.
        qCWarning(lcPersonal).noquote() << "personal VPN: charon not reconciled at start:" << error.what();
        co_return Stock::failed;
    }
    co_return Stock::taken;
}

QStringList PersonalVPNModule::requestNames() const
{
    return { personal::request::load, personal::request::save, personal::request::remove, personal::request::start,
        personal::request::stop, personal::request::status };
}

QJsonObject PersonalVPNModule::connection(uid_t uid) const
{
    hostlink::ConnectionState state;
    state.status = VPNStatus::disconnected;
    std::optional<PlatformError> lastError;
    auto it = m_runtimes.find(uid);
    if (it != m_runtimes.end()) {
        state.status = it->second.status;
        state.connectedDate = it->second.connectedDate;
        lastError = it->second.lastError;
    }
    // Without a saved configuration there is nothing to connect: invalid.
    bool saved = true;
    try {
        saved = m_store.load(uid).has_value();
    } catch (const PlatformError &) {
        // A damaged file is still a configuration; its load request reports the damage.
    }
    if (!saved && !isUp(state.status))
        state = hostlink::ConnectionState {};
    QJsonObject object = state.toJson();
    object.insert(personal::key::lastDisconnectError, lastError ? QJsonValue(lastError->toJson()) : QJsonValue());
    return object;
}

QCoro::Task<QJsonObject> PersonalVPNModule::handle(QString name, QJsonObject body, Caller caller)
{
    // Each request acts on the caller's own configuration only; no request names another user's.
    const uid_t uid = caller.uid;
    if (name == personal::request::load)
        co_return load(uid);
    if (name == personal::request::save)
        co_return co_await save(body, uid);
    if (name == personal::request::remove)
        co_return remove(uid);
    if (name == personal::request::start)
        co_return start(body, uid);
    if (name == personal::request::stop)
        co_return stop(uid);
    if (name == personal::request::status)
        co_return connection(uid);
    throw PlatformError(HostError::domain, HostError::unknownRequest, name);
}

QJsonObject PersonalVPNModule::load(uid_t uid)
{
    QJsonObject reply;
    std::optional<PersonalProfile> profile;
    try {
        profile = m_store.load(uid);
    } catch (const PlatformError &damage) {
        // A file that cannot be read must not lock its owner out: the load reports the damage instead of
        // failing, so that the owner can still replace or remove the configuration.
        qCWarning(lcPersonal).noquote() << "personal VPN of uid" << uid
                                        << "has a damaged configuration:" << damage.message();
        reply.insert(personal::key::damage, damage.toJson());
    }
    reply.insert(personal::key::profile, profile ? QJsonValue(profile->toJson()) : QJsonValue());
    reply.insert(personal::key::connection, connection(uid));
    return reply;
}

QCoro::Task<QJsonObject> PersonalVPNModule::save(QJsonObject body, uid_t uid)
{
    const auto value = body.value(personal::key::profile);
    if (!value.isObject())
        throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("profile missing"));
    const auto profile = PersonalProfile::fromJson(value.toObject());
    PersonalProfileRules::require(profile, m_settings.bounds);
    const auto write = m_store.saving(uid, profile);
    QPointer<PersonalVPNModule> self(this);
    const auto writer = m_settings.writer;
    const auto version = co_await writer->run(uid, write);
    if (!self)
        co_return QJsonObject {}; // the host is going down
    m_store.saved(uid, profile, version);
    // Saved, the configuration exists: its status changes for every view of the user, as a removal's does.
    const QJsonObject status = connection(uid);
    m_events.publish(personal::event::status, status, uid);
    QJsonObject reply;
    reply.insert(personal::key::profile, profile.toJson());
    reply.insert(personal::key::connection, status);
    co_return reply;
}

QJsonObject PersonalVPNModule::remove(uid_t uid)
{
    // Answered at once: a running tunnel goes down through the user's one teardown, and the file through
    // the writer; the configuration counts as gone from now.
    stop(uid);
    if (auto removal = m_store.removing(uid))
        detach(this, removeFile(uid, std::move(removal)), "personal VPN removal");
    const auto &rt = runtime(uid);
    if (!rt.wantsSlot && !rt.network && !rt.tearingDown && !rt.starting && !rt.loaded && !isUp(rt.status)) {
        m_settings.slot->release(holderOf(uid));
        m_runtimes.erase(uid);
    }
    m_events.publish(personal::event::status, connection(uid), uid);
    return {};
}

QCoro::Task<void> PersonalVPNModule::removeFile(uid_t uid, std::function<void()> removal)
{
    QPointer<PersonalVPNModule> self(this);
    const auto writer = m_settings.writer;
    QString failure;
    try {
        co_await writer->run(uid, removal);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    m_store.removed(uid);
    if (!failure.isEmpty())
        qCWarning(lcPersonal).noquote() << "personal VPN configuration of uid" << uid << "not removed:" << failure;
}

QJsonObject PersonalVPNModule::start(const QJsonObject &body, uid_t uid)
{
    const auto password = body.value(personal::key::password);
    if (!password.isString())
        throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("password missing"));
    const auto profile = m_store.load(uid);
    if (!profile || !profile->protocolConfiguration)
        throw PlatformError(
            VPNError::domain, VPNError::configurationInvalid, QStringLiteral("no personal VPN configuration"));
    if (!profile->enabled)
        throw PlatformError(VPNError::domain, VPNError::configurationDisabled,
            QStringLiteral("the personal VPN configuration is disabled"));
    // Checked now so that a configuration charon cannot use is refused, not started.
    if (const auto why = PersonalProfileRules::problem(*profile, m_settings.bounds))
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid,
            QStringLiteral("the saved personal VPN configuration cannot be used (") + *why
                + QStringLiteral("); save it again"));
    CharonMessages::loadConnection(uid, *profile->protocolConfiguration);

    auto &rt = runtime(uid);
    if (isUp(rt.status))
        return {};
    // One tunnel for the machine: another user's tunnel of any kind refuses this start; the user's own
    // other tunnel gives way, and this start keeps the machine meanwhile.
    const QStringList others = m_settings.slot->claim(holderOf(uid), uid);
    rt.wantsSlot = true;
    ++rt.generation;
    rt.restart.cancel();
    rt.backoff = Duration(0);
    rt.lastError.reset();
    rt.connectedDate.reset();
    // The user's one start coroutine takes the newest start's password; an older one waiting is dropped.
    if (rt.startPassword)
        rt.startPassword->fill(QLatin1Char('\0'));
    rt.startPassword = password.toString();
    rt.startProtocol = *profile->protocolConfiguration;
    setStatus(uid, VPNStatus::connecting);
    if (!rt.starting) {
        rt.starting = true;
        detach(this, runStarts(uid), "personal VPN connect");
    }
    for (const auto &other : others)
        m_settings.slot->giveWay(other);
    return {};
}

QJsonObject PersonalVPNModule::stop(uid_t uid)
{
    auto &rt = runtime(uid);
    rt.restart.cancel();
    rt.slotWait.cancel();
    rt.wantsSlot = false;
    if (rt.startPassword) {
        rt.startPassword->fill(QLatin1Char('\0'));
        rt.startPassword.reset();
    }
    if (!isUp(rt.status) && !rt.loaded && !rt.tearingDown) {
        if (!rt.network)
            m_settings.slot->release(holderOf(uid));
        return {};
    }
    // Repeated stops only get their reply: the teardown queued already ends what they would.
    if (rt.tearingDown && rt.status == VPNStatus::disconnecting)
        return {};
    ++rt.generation;
    setStatus(uid, VPNStatus::disconnecting);
    beginTeardown(uid);
    return {};
}

void PersonalVPNModule::beginTeardown(uid_t uid)
{
    auto &rt = runtime(uid);
    if (rt.tearingDown)
        return;
    rt.tearingDown = true;
    detach(this, queuedTeardown(uid), "personal VPN teardown");
}

void PersonalVPNModule::setStatus(uid_t uid, VPNStatus status)
{
    auto &rt = runtime(uid);
    if (status == VPNStatus::connected && !rt.connectedDate)
        rt.connectedDate = QDateTime::currentDateTimeUtc();
    if (status == VPNStatus::disconnected || status == VPNStatus::connecting)
        rt.connectedDate.reset();
    rt.status = status;
    qCInfo(lcPersonal).noquote() << "personal VPN of uid" << uid << "status" << int(status);
    m_events.publish(personal::event::status, connection(uid), uid);
}

QCoro::Task<std::unique_ptr<vici::ViciClient>> PersonalVPNModule::openVici()
{
    auto client = std::make_unique<vici::ViciClient>();
    // An initiate may take the whole attempt time; leave room for the daemon's own answer.
    client->setReplyTimeout(m_settings.initiateTimeout + std::chrono::seconds(10));
    try {
        co_await client->connectTo(m_settings.viciSocket);
    } catch (const vici::ViciTimeoutError &) {
        throw; // something listens there, and hangs
    } catch (const vici::ViciConnectionError &) {
        throw CharonMissing(m_settings.viciSocket);
    }
    co_return client;
}

QCoro::Task<void> PersonalVPNModule::watchEvents()
{
    if (m_watching)
        co_return;
    m_watching = true;
    QPointer<PersonalVPNModule> self(this);
    try {
        auto watcher = co_await openVici();
        if (!self)
            co_return;
        QObject::connect(watcher.get(), &vici::ViciClient::eventReceived, this, &PersonalVPNModule::onViciEvent);
        QObject::connect(watcher.get(), &vici::ViciClient::disconnected, this, [this] { m_watching = false; });
        co_await watcher->registerEvent("ike-updown");
        if (!self)
            co_return;
        m_watcher = std::move(watcher);
    } catch (const vici::ViciError &error) {
        if (self)
            m_watching = false;
        qCWarning(lcPersonal).noquote() << "personal VPN cannot watch charon's events:" << error.what();
    }
}

void PersonalVPNModule::onViciEvent(const QByteArray &name, const vici::ViciMessage &message)
{
    if (name != "ike-updown" || message.value("up"))
        return;
    for (const auto &entry : message.entries()) {
        if (entry.kind != vici::ViciMessage::Entry::Kind::Section || !entry.name.startsWith(kNamePrefix))
            continue;
        bool ok = false;
        const uid_t uid = uid_t(entry.name.mid(kNamePrefix.size()).toUInt(&ok));
        auto it = m_runtimes.find(uid);
        if (!ok || it == m_runtimes.end() || it->second.status != VPNStatus::connected)
            continue;
        // Went down without a stop request: the server or the network ended it. Its DNS servers are out of
        // reach now and nothing leaks without a tunnel to leak around.
        revertNetwork(uid);
        auto &rt = it->second;
        const quint64 generation = ++rt.generation;
        rt.lastError = PlatformError(PersonalVPNError::domain, PersonalVPNError::connectionLost,
            QStringLiteral("the VPN server or the network ended the connection"));
        std::optional<PersonalProfile> profile;
        try {
            profile = m_store.load(uid);
        } catch (const PlatformError &error) {
            qCWarning(lcPersonal).noquote()
                << "personal VPN of uid" << uid << "cannot read its configuration:" << error.message();
        }
        const bool onDemand = profile && profile->enabled && profile->onDemandEnabled
            && std::any_of(profile->onDemandRules.begin(), profile->onDemandRules.end(),
                [](const auto &rule) { return rule.action == hostlink::OnDemandRule::Action::connect; });
        // Its network changes are undone: the machine is free until the restart, which never pre-empts.
        rt.wantsSlot = false;
        if (onDemand) {
            releaseSlot(uid);
            rt.backoff
                = rt.backoff == Duration(0) ? m_settings.backoffBase : std::min(rt.backoff * 2, m_settings.backoffMax);
            rt.restart = CancelToken::make();
            setStatus(uid, VPNStatus::disconnected);
            detach(this, restartAfter(uid, generation, rt.backoff, rt.restart), "personal VPN restart");
        } else {
            setStatus(uid, VPNStatus::disconnecting);
            beginTeardown(uid);
        }
    }
}

QCoro::Task<void> PersonalVPNModule::restartAfter(uid_t uid, quint64 generation, Duration delay, CancelToken token)
{
    QPointer<PersonalVPNModule> self(this);
    try {
        co_await Clock::shared().sleep(delay, token);
    } catch (const CancellationError &) {
        // Stopped, removed or started anew meanwhile: that request decides.
        co_return;
    }
    if (!self || runtime(uid).generation != generation)
        co_return;
    const auto lock = lockFor(uid);
    co_await lock->lock();
    AsyncLock::Guard guard(*lock);
    if (!self || runtime(uid).generation != generation)
        co_return;
    if (!runtime(uid).loaded)
        co_return; // its secret went to make room for another user's tunnel: only a start brings it back
    if (!m_settings.slot->tryClaim(holderOf(uid), uid)) {
        auto &rt = runtime(uid);
        qCInfo(lcPersonal).noquote() << "personal VPN of uid" << uid
                                     << "on-demand start skipped: the machine's tunnel is"
                                     << m_settings.slot->holders().join(QStringLiteral(", "));
        rt.backoff = std::min(rt.backoff * 2, m_settings.backoffMax);
        rt.restart = CancelToken::make();
        detach(this, restartAfter(uid, generation, rt.backoff, rt.restart), "personal VPN restart");
        co_return;
    }
    runtime(uid).wantsSlot = true;
    setStatus(uid, VPNStatus::connecting);
    auto failure = co_await initiate(uid);
    if (!self)
        co_return;
    if (!failure && runtime(uid).generation == generation) {
        failure = co_await applyNetwork(uid, [this, uid, generation] { return runtime(uid).generation == generation; });
        // Up, but it would leak: down again until the next try.
        if (self && failure)
            co_await terminateNow(uid);
    }
    if (!self)
        co_return;
    auto &rt = runtime(uid);
    if (rt.generation != generation)
        co_return;
    if (!failure) {
        rt.backoff = Duration(0);
        setStatus(uid, VPNStatus::connected);
        co_return;
    }
    rt.lastError = *failure;
    rt.wantsSlot = false;
    revertNetwork(uid);
    releaseSlot(uid);
    rt.backoff = std::min(rt.backoff * 2, m_settings.backoffMax);
    rt.restart = CancelToken::make();
    setStatus(uid, VPNStatus::disconnected);
    detach(this, restartAfter(uid, generation, rt.backoff, rt.restart), "personal VPN restart");
}

QCoro::Task<void> PersonalVPNModule::runStarts(uid_t uid)
{
    QPointer<PersonalVPNModule> self(this);
    while (self && runtime(uid).startPassword) {
        auto &rt = runtime(uid);
        QString password = *std::exchange(rt.startPassword, std::nullopt);
        co_await connectTunnel(uid, rt.generation, rt.startProtocol, std::move(password));
    }
    if (self)
        runtime(uid).starting = false;
}

QCoro::Task<void> PersonalVPNModule::connectTunnel(
    uid_t uid, quint64 generation, personal::IKEv2ProtocolRecord protocol, QString password)
{
    QPointer<PersonalVPNModule> self(this);
    std::optional<PlatformError> failure = co_await waitForSlot(uid, generation);
    if (!self || runtime(uid).generation != generation)
        co_return;
    const auto lock = lockFor(uid);
    co_await lock->lock();
    AsyncLock::Guard guard(*lock);
    // A stop or a newer start came first: that one decides.
    if (!self || runtime(uid).generation != generation)
        co_return;
    if (failure) {
        password.fill(QLatin1Char('\0'));
        runtime(uid).lastError = *failure;
        runtime(uid).wantsSlot = false;
        releaseSlot(uid);
        setStatus(uid, VPNStatus::disconnected);
        co_return;
    }
    try {
        co_await watchEvents();
        if (!self)
            co_return;
        auto client = co_await openVici();
        if (!self || runtime(uid).generation != generation)
            co_return;
        co_await unloadOthers(*client, uid);
        if (!self || runtime(uid).generation != generation)
            co_return;
        // A clean slate: whatever an earlier run of the host left for this user.
        const auto terminate = CharonMessages::terminate(uid, kTerminateTimeoutMs);
        co_await client->request("terminate", terminate);
        co_await unloadOwn(*client, uid);
        runtime(uid).loaded = true;
        runtime(uid).username = *protocol.username;
        auto secret = CharonMessages::loadSharedSecret(uid, *protocol.username, password);
        password.fill(QLatin1Char('\0'));
        co_await client->command("load-shared", std::move(secret));
        const auto conn = CharonMessages::loadConnection(uid, protocol);
        co_await client->command("load-conn", conn);
    } catch (const ForeignSecrets &error) {
        failure = PlatformError(
            PersonalVPNError::domain, PersonalVPNError::daemonUnavailable, QString::fromUtf8(error.what()));
    } catch (const vici::ViciCommandError &error) {
        failure = PlatformError(PersonalVPNError::domain, PersonalVPNError::connectionFailed,
            QStringLiteral("charon refused the configuration: ") + QString::fromUtf8(error.message()));
    } catch (const vici::ViciError &error) {
        failure = daemonUnavailable(error);
    }
    password.fill(QLatin1Char('\0'));
    if (!self || runtime(uid).generation != generation)
        co_return;
    if (!failure)
        failure = co_await initiate(uid);
    if (!self || runtime(uid).generation != generation)
        co_return;
    if (!failure)
        failure = co_await applyNetwork(uid, [this, uid, generation] { return runtime(uid).generation == generation; });
    if (!self || runtime(uid).generation != generation)
        co_return;
    if (!failure) {
        setStatus(uid, VPNStatus::connected);
        co_return;
    }
    qCWarning(lcPersonal).noquote() << "personal VPN of uid" << uid << "failed:" << failure->message();
    runtime(uid).lastError = *failure;
    runtime(uid).wantsSlot = false;
    co_await teardown(uid);
    if (self && runtime(uid).generation == generation)
        setStatus(uid, VPNStatus::disconnected);
}

QCoro::Task<std::optional<PlatformError>> PersonalVPNModule::initiate(uid_t uid)
{
    QPointer<PersonalVPNModule> self(this);
    try {
        auto client = co_await openVici();
        QStringList log;
        QObject::connect(client.get(), &vici::ViciClient::eventReceived,
            [&log](const QByteArray &name, const vici::ViciMessage &message) {
                if (name == "control-log")
                    log.append(QString::fromUtf8(message.value("msg").value_or(QByteArray())));
            });
        co_await client->registerEvent("control-log");
        const auto request = CharonMessages::initiate(uid, int(m_settings.initiateTimeout.count()));
        const auto reply = co_await client->request("initiate", request);
        if (vici::ViciClient::succeeded(reply))
            co_return std::nullopt;
        co_return CharonMessages::failure(log, QString::fromUtf8(reply.value("errmsg").value_or(QByteArray())));
    } catch (const vici::ViciError &error) {
        co_return daemonUnavailable(error);
    }
}

QCoro::Task<void> PersonalVPNModule::unloadOwn(vici::ViciClient &client, uid_t uid)
{
    const auto unloadConn = CharonMessages::unloadConnection(uid);
    co_await client.request("unload-conn", unloadConn);
    const auto unloadShared = CharonMessages::unloadSharedSecret(uid);
    co_await client.request("unload-shared", unloadShared);
}

QCoro::Task<void> PersonalVPNModule::teardown(uid_t uid)
{
    QPointer<PersonalVPNModule> self(this);
    try {
        auto client = co_await openVici();
        // Each step on its own: a tunnel that never came up has nothing to terminate.
        const auto terminate = CharonMessages::terminate(uid, kTerminateTimeoutMs);
        co_await client->request("terminate", terminate);
        co_await unloadOwn(*client, uid);
    } catch (const vici::ViciError &error) {
        qCWarning(lcPersonal).noquote() << "personal VPN of uid" << uid << "teardown incomplete:" << error.what();
    }
    if (!self)
        co_return;
    runtime(uid).loaded = false;
    revertNetwork(uid);
    releaseSlot(uid);
}

QString PersonalVPNModule::holderOf(uid_t uid)
{
    return QStringLiteral("personal/%1").arg(uid);
}

void PersonalVPNModule::releaseSlot(uid_t uid)
{
    const auto it = m_runtimes.find(uid);
    if (it == m_runtimes.end() || (!it->second.wantsSlot && !it->second.network))
        m_settings.slot->release(holderOf(uid));
}

QCoro::Task<std::optional<PlatformError>> PersonalVPNModule::waitForSlot(uid_t uid, quint64 generation)
{
    QPointer<PersonalVPNModule> self(this);
    const QString holder = holderOf(uid);
    const Duration deadline = Clock::shared().now() + m_settings.queuedStartTimeout;
    while (!m_settings.slot->holdsAlone(holder)) {
        if (!m_settings.slot->holds(holder))
            co_return PlatformError(HostError::domain, HostError::tunnelBusy, TunnelSlot::busyText);
        const Duration left = deadline - Clock::shared().now();
        if (left <= Duration(0))
            co_return PlatformError(VPNError::domain, VPNError::connectionFailed,
                QStringLiteral("the start waited too long for the other VPN to end"));
        auto &rt = runtime(uid);
        rt.slotWait = CancelToken::make();
        try {
            co_await Clock::shared().sleep(left, rt.slotWait);
        } catch (const CancellationError &) {
            // the slot changed hands, or a stop came: look again
        }
        if (!self || runtime(uid).generation != generation)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

void PersonalVPNModule::onGiveWay(const QString &holder)
{
    for (const auto &[uid, rt] : m_runtimes) {
        if (holderOf(uid) == holder) {
            stop(uid);
            return;
        }
    }
}

QCoro::Task<void> PersonalVPNModule::unloadOthers(vici::ViciClient &client, uid_t uid)
{
    QPointer<PersonalVPNModule> self(this);
    std::set<uid_t> others;
    for (const auto &[other, rt] : m_runtimes) {
        if (other != uid && rt.loaded)
            others.insert(other);
    }
    const auto shared = co_await client.request("get-shared", {});
    if (!self)
        co_return;
    // charon ranks secrets by how well their owners match the identities of an exchange, and the member
    // chooses both his EAP identity and his server: a password of the machine's that names them would
    // outrank his own and answer his server. Nothing of the machine's is touched; the start is refused.
    const auto ids = shared.list("keys");
    if (std::any_of(ids.begin(), ids.end(), isForeignPassword))
        throw ForeignSecrets();
    for (const auto &id : ids) {
        if (const auto other = uidOfName(id); other && *other != uid)
            others.insert(*other);
    }
    for (const uid_t other : others) {
        qCInfo(lcPersonal).noquote() << "personal VPN of uid" << other << "unloaded for uid" << uid;
        // The SA first: no exchange of the earlier tunnel may run on once the next secret is in.
        co_await client.request("terminate", CharonMessages::terminate(other, kTerminateTimeoutMs));
        co_await client.request("unload-conn", CharonMessages::unloadConnection(other));
        co_await client.request("unload-shared", CharonMessages::unloadSharedSecret(other));
        if (!self)
            co_return;
        const auto it = m_runtimes.find(other);
        if (it != m_runtimes.end()) {
            it->second.loaded = false;
            it->second.restart.cancel();
        }
    }
}

QCoro::Task<std::optional<PlatformError>> PersonalVPNModule::applyNetwork(uid_t uid, std::function<bool()> current)
{
    QPointer<PersonalVPNModule> self(this);
    std::optional<PersonalTunnel> tunnel;
    try {
        auto client = co_await openVici();
        const auto sas = co_await client->streamedCommand("list-sas", CharonMessages::listSA(uid), "list-sa");
        tunnel = PersonalTunnel::fromListSA(CharonMessages::connectionName(uid), sas.events);
    } catch (const vici::ViciError &error) {
        co_return daemonUnavailable(error);
    }
    // Whatever ends this run while the changes wait for the record's turn takes the network down, and the
    // apply stops there.
    if (!self || !current())
        co_return std::nullopt;
    if (!tunnel) {
        // Gone again at once: its end is reported as an event. Nothing may leak meanwhile.
        qWarning().noquote() << "personal VPN of uid" << uid << "is not listed by charon";
        tunnel = PersonalTunnel {};
    }
    try {
        auto &rt = runtime(uid);
        if (!rt.network)
            rt.network = std::make_unique<PersonalNetwork>(
                m_settings.network, m_settings.networkRecord, QStringLiteral("personal/%1").arg(uid));
        const auto dnsServers = charonDNSServers(m_settings.dnsFile);
        co_await rt.network->apply(*tunnel, dnsServers);
        if (!self)
            co_return std::nullopt;
    } catch (const PlatformError &error) {
        co_return PlatformError(PersonalVPNError::domain, PersonalVPNError::connectionFailed,
            QStringLiteral("the tunnel's DNS and IPv6 settings cannot be applied: ") + error.message());
    }
    co_return std::nullopt;
}

void PersonalVPNModule::revertNetwork(uid_t uid)
{
    const auto it = m_runtimes.find(uid);
    if (it != m_runtimes.end())
        it->second.network.reset();
}

std::shared_ptr<AsyncLock> PersonalVPNModule::lockFor(uid_t uid)
{
    auto &lock = m_locks[uid];
    if (!lock)
        lock = std::make_shared<AsyncLock>();
    return lock;
}

QCoro::Task<void> PersonalVPNModule::queuedTeardown(uid_t uid)
{
    QPointer<PersonalVPNModule> self(this);
    const auto lock = lockFor(uid);
    // The terminate goes out before the teardown waits its turn: an attempt still in initiate holds the
    // user's lock until charon answers, and the terminate is what ends it.
    auto terminating = terminateNow(uid);
    co_await lock->lock();
    AsyncLock::Guard guard(*lock);
    auto client = co_await std::move(terminating);
    // The early terminate failed (charon slow or restarting): once more in the teardown's turn, so the
    // user's secret is not left loaded in a charon that answers again.
    if (!client && self)
        client = co_await terminateNow(uid);
    if (client) {
        try {
            co_await unloadOwn(*client, uid);
        } catch (const vici::ViciError &error) {
            qCWarning(lcPersonal).noquote() << "personal VPN of uid" << uid << "teardown incomplete:" << error.what();
        }
    }
    if (!self)
        co_return;
    auto &rt = runtime(uid);
    // Unloaded unless charon was out of reach; then nothing of ours is left running in it either.
    rt.loaded = false;
    revertNetwork(uid);
    releaseSlot(uid);
    rt.tearingDown = false;
    if (rt.status == VPNStatus::disconnecting)
        setStatus(uid, VPNStatus::disconnected);
}

QCoro::Task<std::unique_ptr<vici::ViciClient>> PersonalVPNModule::terminateNow(uid_t uid)
{
    try {
        auto client = co_await openVici();
        const auto terminate = CharonMessages::terminate(uid, kTerminateTimeoutMs);
        co_await client->request("terminate", terminate);
        co_return client;
    } catch (const vici::ViciError &error) {
        qCWarning(lcPersonal).noquote() << "personal VPN of uid" << uid << "cannot end its attempt:" << error.what();
    }
    co_return std::unique_ptr<vici::ViciClient>();
}

} // namespace kx::tunneld
