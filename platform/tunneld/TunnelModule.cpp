/*
 * Answers host requests about stored tunnel profiles and runs at most one provider session per
 * profile, keyed by identifier in m_runtimes. Requests enter through handle, and requireAccess
 * checks the caller against the profile's owner before the store or a runtime is touched. A start
 * claims the machine-wide TunnelSlot under the holder name from holderOf. While other holders
 * remain, the start waits in m_startWhenFree until the slot's released signal lets startWaiting
 * launch it, or until expireWaiting drops it. Session signals drive updateStatus and setStatus,
 * which publish tunnelStatus events to the profile's owner, and onExited either frees the slot,
 * relaunches, or schedules an on-demand restart with doubling backoff.
 */
#include "platform/tunneld/TunnelModule.h"

#include "platform/async/Detach.h"
#include "platform/hostlink/PropertyCodec.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTimer>

namespace kx::tunneld {

using namespace hostlink;

namespace {
// Always throws, so callers can use it in place of a throw statement and the compiler knows
// control never returns.
[[noreturn]] void badRequest(const QString &what)
{
    throw PlatformError(HostError::domain, HostError::badRequest, what);
}

// A missing, non-string or empty identifier throws badRequest, so every caller gets a non-empty
// string.
QString identifierOf(const QJsonObject &body)
{
    const auto value = body.value(key::identifier);
    if (!value.isString() || value.toString().isEmpty())
        badRequest(QStringLiteral("identifier missing"));
    return value.toString();
}
} // namespace

TunnelModule::TunnelModule(Settings settings, HostEvents &events, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_events(events)
    , m_store(m_settings.profileDirectory, m_settings.bounds)
    , m_registry(m_settings.providerDirectory)
    , m_webAPIs(m_settings.webAPIConfig, m_settings.defaultWebAPI)
    , m_sharedDirectories(m_settings.sharedBase)
{
    // A slot or writer left unset in the settings is replaced by a default one, so the rest of the
    // module dereferences both without null checks.
    if (!m_settings.slot)
        m_settings.slot = std::make_shared<TunnelSlot>();
    if (!m_settings.writer)
        m_settings.writer = std::make_shared<ProfileWriter>();
    // The zero-delay timer runs startWaiting from the event loop after the slot's release has
    // finished, not from inside the release call.
    connect(m_settings.slot.get(), &TunnelSlot::released, this,
        [this] { QTimer::singleShot(0, this, &TunnelModule::startWaiting); });
    connect(m_settings.slot.get(), &TunnelSlot::giveWayRequested, this, &TunnelModule::onGiveWay);
}

TunnelModule::~TunnelModule()
{
    // Cancelling wakes a pending expireWaiting with CancellationError, so it returns without
    // touching this module.
    m_startWhenFreeExpiry.cancel();
    // Every runtime gets this, whether or not a session is running, so no pending restart fires
    // and no holder of this module stays in the slot.
    for (auto &[identifier, runtime] : m_runtimes) {
        runtime.restart.cancel();
        // Providers end with their sessions, and their network changes with them.
        m_settings.slot->release(holderOf(identifier));
    }
}

void TunnelModule::open()
{
    m_store.open();
}

// Each name listed here has its own branch in handle; the two lists must change together.
QStringList TunnelModule::requestNames() const
{
    return { request::loadAll, request::load, request::save, request::remove, request::start, request::stop,
        request::status, request::message, request::providerStatus, request::sharedDirectory };
}

// body and caller are taken by value so they live in the coroutine frame across suspensions.
// Failures reach the requester as PlatformError, and a name with no branch throws unknownRequest.
QCoro::Task<QJsonObject> TunnelModule::handle(QString name, QJsonObject body, Caller caller)
{
    if (name == request::loadAll)
        co_return loadAll(body, caller);
    if (name == request::load)
        co_return QJsonObject { { key::profile, describe(requireAccess(body, caller)) } };
    if (name == request::save)
        co_return co_await save(body, caller);
    if (name == request::remove)
        co_return co_await remove(body, caller);
    if (name == request::start)
        co_return start(body, caller);
    if (name == request::stop)
        co_return stop(body, caller);
    // Passes through requireAccess, so the status of another user's or a damaged profile is
    // refused like a load.
    if (name == request::status)
        co_return connectionState(requireAccess(body, caller).profile.identifier).toJson();
    if (name == request::message)
        co_return co_await message(body, caller);
    if (name == request::sharedDirectory)
        co_return sharedDirectory(body, caller);
    if (name == request::providerStatus) {
        // Any user may ask: the answer names no path and no other user's data.
        const auto value = body.value(key::bundleIdentifier);
        if (!value.isString() || value.toString().isEmpty())
            badRequest(QStringLiteral("bundleIdentifier missing"));
        co_return m_registry.statusOf(value.toString()).toJson();
    }
    // Reached only when no branch above matched.
    throw PlatformError(HostError::domain, HostError::unknownRequest, name);
}

// Returns a copy of the profile or throws. A damaged file is looked at only when no intact profile
// has the identifier. Access is checked before the damage reason is given out, so another user's
// damaged file yields notPermitted, not its reason.
StoredProfile TunnelModule::requireAccess(const QJsonObject &body, const Caller &caller) const
{
    const QString identifier = identifierOf(body);
    const auto stored = m_store.find(identifier);
    if (const auto damaged = stored ? std::nullopt : m_store.findDamaged(identifier)) {
        if (!caller.mayAccess(damaged->ownerUid))
            throw PlatformError(HostError::domain, HostError::notPermitted, QStringLiteral("profile of another user"));
        throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
            QStringLiteral("profile damaged: ") + damaged->reason);
    }
    if (!stored)
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid, QStringLiteral("no such profile"));
    if (!caller.mayAccess(stored->ownerUid))
        throw PlatformError(HostError::domain, HostError::notPermitted, QStringLiteral("profile of another user"));
    return *stored;
}

// A runtime entry wins even when its session has ended, so a profile that ran reports its last
// published status. Without one, an enabled stored profile reads disconnected, and a disabled or
// unknown one reads invalid.
hostlink::ConnectionState TunnelModule::connectionState(const QString &identifier) const
{
    ConnectionState state;
    const auto it = m_runtimes.find(identifier);
    if (it != m_runtimes.end()) {
        state.status = it->second.status;
        state.connectedDate = it->second.connectedDate;
        return state;
    }
    const auto stored = m_store.find(identifier);
    state.status = stored && stored->profile.enabled ? VPNStatus::disconnected : VPNStatus::invalid;
    return state;
}

// The profile's own JSON plus its live connection state under key::connection.
QJsonObject TunnelModule::describe(const StoredProfile &stored) const
{
    auto object = stored.profile.toJson();
    object.insert(key::connection, connectionState(stored.profile.identifier).toJson());
    return object;
}

QJsonObject TunnelModule::loadAll(const QJsonObject &body, const Caller &caller) const
{
    // Only the caller's own profiles, root included, and of one application
    // when the caller names it: the providers below its bundle identifier.
    const QString application = body.value(key::bundleIdentifier).toString();
    // An empty bundleIdentifier disables the filter, and a profile with no protocol never matches
    // a named application.
    const auto ofApplication = [&](const StoredProfile &stored) {
        if (application.isEmpty())
            return true;
        if (!stored.profile.protocolConfiguration)
            return false;
        const QString provider = stored.profile.protocolConfiguration->providerBundleIdentifier;
        // With application "com.example.app", provider "com.example.app" and
        // "com.example.app.tunnel" match, but "com.example.application" does not, because of the
        // added dot.
        return provider == application || provider.startsWith(application + QLatin1Char('.'));
    };
    QJsonArray profiles;
    for (const auto &stored : m_store.all())
        if (stored.ownerUid == caller.uid && ofApplication(stored))
            profiles.append(describe(stored));
    // Damaged entries are filtered by owner alone; the application filter does not apply to them.
    QJsonArray damaged;
    for (const auto &entry : m_store.damaged())
        if (entry.ownerUid == caller.uid)
            damaged.append(QJsonObject { { key::identifier, entry.identifier }, { key::reason, entry.reason } });
    return QJsonObject { { key::profiles, profiles }, { key::damaged, damaged } };
}

// Checks size and shape, settles the owner, checks the web API, then writes through the writer as
// the owner and commits only after the write succeeds.
QCoro::Task<QJsonObject> TunnelModule::save(QJsonObject body, Caller caller)
{
    const auto value = body.value(key::profile);
    if (!value.isObject())
        badRequest(QStringLiteral("profile missing"));
    // Both limits are checked on the raw JSON before TunnelProfile parses it. The byte count is
    // that of the compact serialization, not of the request as sent.
    if (ProfileStore::depthOf(value) > ProfileStore::maxDepth
        || QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).size() > m_settings.bounds.maxProfileBytes)
        throw PlatformError(HostError::domain, HostError::limitExceeded,
            QStringLiteral("profile larger than %1 bytes or nested deeper than %2")
                .arg(m_settings.bounds.maxProfileBytes)
                .arg(ProfileStore::maxDepth));
    StoredProfile stored;
    stored.profile = TunnelProfile::fromJson(value.toObject());
    if (!stored.profile.protocolConfiguration)
        throw PlatformError(
            VPNError::domain, VPNError::configurationInvalid, QStringLiteral("profile has no protocol"));
    // An empty identifier skips every lookup below and takes the new-profile branch.
    auto existing = stored.profile.identifier.isEmpty() ? std::nullopt : m_store.find(stored.profile.identifier);
    // A profile whose first save is still being written is its owner's already.
    if (!existing && !stored.profile.identifier.isEmpty())
        existing = m_store.reserved(stored.profile.identifier);
    // Saving over an existing profile keeps its owner, so a caller allowed to access someone
    // else's profile saves it without taking it over.
    if (existing) {
        if (!caller.mayAccess(existing->ownerUid))
            throw PlatformError(HostError::domain, HostError::notPermitted, QStringLiteral("profile of another user"));
        stored.ownerUid = existing->ownerUid;
        stored.ownerGid = existing->ownerGid;
    } else {
        // The identifier's form is checked only for a profile not yet stored or reserved.
        if (!stored.profile.identifier.isEmpty() && !ProfileStore::isValidIdentifier(stored.profile.identifier))
            badRequest(QStringLiteral("malformed profile identifier"));
        // Rewriting a damaged file keeps that file's owner and does not count against the caller's
        // profile limit.
        const auto damaged
            = stored.profile.identifier.isEmpty() ? std::nullopt : m_store.findDamaged(stored.profile.identifier);
        if (damaged && !caller.mayAccess(damaged->ownerUid))
            throw PlatformError(HostError::domain, HostError::notPermitted, QStringLiteral("profile of another user"));
        if (!damaged && m_store.countOf(caller.uid) >= m_settings.bounds.maxProfilesPerUser)
            throw PlatformError(HostError::domain, HostError::limitExceeded,
                QStringLiteral("a user keeps at most %1 profiles").arg(m_settings.bounds.maxProfilesPerUser));
        stored.ownerUid = damaged ? damaged->ownerUid : caller.uid;
        // Example: root saving over user 501's damaged file gives ownerUid 501 and ownerGid 0;
        // only a caller saving its own profile gets its own gid.
        stored.ownerGid = stored.ownerUid == caller.uid ? caller.gid : gid_t(0);
    }
    // Throws webAPINotAllowed before anything is prepared or written.
    requireAllowedWebAPI(stored.profile);
    // The prepared profile replaces the local one, so the write, the commit and the reply all use
    // what the store prepared.
    auto pending = m_store.prepare(stored);
    stored = pending.stored;
    // self tells whether the module was destroyed while the write was awaited; the local writer
    // copy keeps the writer alive for the whole await.
    QPointer<TunnelModule> self(this);
    const auto writer = m_settings.writer;
    try {
        co_await writer->run(stored.ownerUid, pending.write);
    } catch (...) {
        if (self)
            m_store.drop(stored);
        throw;
    }
    if (!self)
        co_return QJsonObject {}; // the host is going down
    m_store.commit(stored);
    const auto it = m_runtimes.find(stored.profile.identifier);
    // A saved profile that no longer wants on-demand connect loses any pending restart of its
    // tunnel.
    if (it != m_runtimes.end() && !stored.profile.wantsOnDemandConnect())
        cancelRestart(it->second);
    QJsonObject reply { { key::profile, describe(stored) } };
    co_return reply;
}

QCoro::Task<QJsonObject> TunnelModule::remove(QJsonObject body, Caller caller)
{
    QPointer<TunnelModule> self(this);
    const auto writer = m_settings.writer;
    // A damaged file goes by its owner's word alone; nothing of it runs.
    if (const auto damaged = m_store.findDamaged(identifierOf(body))) {
        if (!caller.mayAccess(damaged->ownerUid))
            throw PlatformError(HostError::domain, HostError::notPermitted, QStringLiteral("profile of another user"));
        const auto removal = m_store.removal(damaged->identifier);
        // If the write throws, the error reaches the requester and the store still knows the
        // damaged entry.
        co_await writer->run(damaged->ownerUid, removal);
        if (self)
            m_store.forget(damaged->identifier);
        co_return QJsonObject {};
    }
    const auto stored = requireAccess(body, caller);
    const QString identifier = stored.profile.identifier;
    const auto removal = m_store.removal(identifier);
    co_await writer->run(stored.ownerUid, removal);
    if (!self)
        co_return QJsonObject {}; // the host is going down
    m_store.forget(identifier);
    // A queued start of this profile is dropped, and its slot claim released, before the runtime
    // is handled.
    if (m_startWhenFree == identifier)
        dropWaiting(std::nullopt);
    const auto it = m_runtimes.find(identifier);
    // A running session stops as requested with configurationRemoved; onExited then finds no
    // stored profile and erases the runtime. Without a session the runtime is erased at once.
    if (it != m_runtimes.end()) {
        cancelRestart(it->second);
        it->second.startAfterStop = false;
        if (it->second.session)
            stopTunnel(identifier, StopReason::configurationRemoved, true);
        else
            m_runtimes.erase(it);
    }
    co_return QJsonObject {};
}

// Returns nothing when the profile has no protocol or no baseURL key, meaning the profile uses no
// web API. A baseURL that is not text, or one the policy does not find, throws webAPINotAllowed.
std::optional<WebAPIPolicy::Entry> TunnelModule::webAPIOf(const TunnelProfile &profile) const
{
    if (!profile.protocolConfiguration)
        return std::nullopt;
    const auto &configuration = profile.protocolConfiguration->providerConfiguration;
    const auto baseURL = configuration.constFind(QStringLiteral("baseURL"));
    if (baseURL == configuration.cend())
        return std::nullopt;
    QString why;
    const auto entry
        = baseURL->typeId() == QMetaType::QString ? m_webAPIs.find(baseURL->toString(), &why) : std::nullopt;
    if (!entry)
        throw PlatformError(HostError::domain, HostError::webAPINotAllowed,
            why.isEmpty() ? QStringLiteral("the web API's base URL is not text") : why);
    return entry;
}

// Called only for the exception webAPIOf may throw; the entry is discarded.
void TunnelModule::requireAllowedWebAPI(const TunnelProfile &profile) const
{
    webAPIOf(profile);
}

// Identifier "abc" gives holder "tunnel/abc"; onGiveWay maps holders back to runtimes by this same
// form.
QString TunnelModule::holderOf(const QString &identifier)
{
    return QStringLiteral("tunnel/") + identifier;
}

QJsonObject TunnelModule::sharedDirectory(const QJsonObject &body, const Caller &caller)
{
    // Only for an application whose extension the registry knows, so no
    // caller can have root make folders of any name.
    const QString name = body.value(key::name).toString();
    if (!ProviderRegistry::isValidBundleIdentifier(name))
        badRequest(QStringLiteral("malformed application identifier"));
    // The application counts as known when either name plus ".systemextension" or name plus
    // ".PacketTunnel" is registered.
    if (!m_registry.statusOf(name + QStringLiteral(".systemextension")).registered
        && !m_registry.statusOf(name + QStringLiteral(".PacketTunnel")).registered)
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid,
            QStringLiteral("no extension of ") + name + QStringLiteral(" is registered"));
    // The directory is prepared for the caller's own uid and gid, not for any profile owner.
    return QJsonObject { { key::path, m_sharedDirectories.prepare(name, caller.uid, caller.gid) } };
}

// Creates the runtime if absent and always refreshes its owner, so later status events go to the
// profile's current owner.
TunnelModule::Runtime &TunnelModule::runtimeFor(const StoredProfile &stored)
{
    auto &runtime = m_runtimes[stored.profile.identifier];
    runtime.owner = stored.ownerUid;
    return runtime;
}

// Access and enabled checks come first, then the start options are decoded, and every start resets
// the backoff so a later on-demand restart begins at backoffBase.
QJsonObject TunnelModule::start(const QJsonObject &body, const Caller &caller)
{
    const auto stored = requireAccess(body, caller);
    if (!stored.profile.enabled)
        throw PlatformError(VPNError::domain, VPNError::configurationDisabled, QStringLiteral("profile disabled"));
    const auto options = PropertyCodec::decodeMap(body.value(key::options).toObject());
    auto &runtime = runtimeFor(stored);
    cancelRestart(runtime);
    runtime.backoff = Duration { 0 };
    // A session in any other state (connecting, connected, reasserting) makes this start a no-op
    // that still reports success.
    if (runtime.session) {
        // Still shutting down: start again as soon as the old provider has ended.
        if (runtime.status == VPNStatus::disconnecting) {
            runtime.startAfterStop = true;
            runtime.startOptions = options;
        }
        return {};
    }
    // One tunnel for the machine: another user's tunnel of any kind refuses this start.
    const QString holder = holderOf(stored.profile.identifier);
    // An empty list means this holder now has the slot alone. Otherwise the holder stays
    // registered alongside the others, and startWaiting later waits for holdsAlone.
    const QStringList others = m_settings.slot->claim(holder, stored.ownerUid);
    if (others.isEmpty()) {
        try {
            launch(stored, options);
        } catch (const PlatformError &) {
            // A launch that fails gives the claim back, so the slot is not held by a tunnel that
            // never ran.
            m_settings.slot->release(holder);
            throw;
        }
        return {};
    }
    // The same user's other tunnel gives way, as starting one VPN ends the other; this start keeps
    // the machine meanwhile, so no one else's slips in, and starts once that tunnel's changes are undone.
    if (!m_startWhenFree.isEmpty() && m_startWhenFree != stored.profile.identifier)
        dropWaiting(std::nullopt);
    m_startWhenFree = stored.profile.identifier;
    m_startWhenFreeOptions = options;
    m_startWhenFreeExpiry.cancel();
    // A fresh token per queued start; the old one was cancelled just above, so its expiry cannot
    // drop this start.
    m_startWhenFreeExpiry = CancelToken::make();
    detach(this, expireWaiting(m_startWhenFree, m_settings.queuedStartTimeout, m_startWhenFreeExpiry),
        "queued tunnel start");
    // The runtime made by runtimeFor shows connecting while it waits, and startWaiting needs that
    // runtime to exist.
    setStatus(stored.profile.identifier, VPNStatus::connecting);
    // Each other holder is asked to give way; a holder of this module arrives back through
    // onGiveWay.
    for (const auto &other : others)
        m_settings.slot->giveWay(other);
    return {};
}

// Runs after every slot release and does nothing unless a start is queued and its holder now holds
// the slot alone.
void TunnelModule::startWaiting()
{
    if (m_startWhenFree.isEmpty() || !m_settings.slot->holdsAlone(holderOf(m_startWhenFree)))
        return;
    const QString identifier = std::exchange(m_startWhenFree, QString());
    m_startWhenFreeExpiry.cancel();
    const auto stored = m_store.find(identifier);
    const auto it = m_runtimes.find(identifier);
    // The queue is cleared even here; the running session keeps the claim.
    if (it != m_runtimes.end() && it->second.session)
        return; // running already: the claim is that tunnel's
    // The profile was removed or its runtime erased while waiting, so the claim is given back
    // without launching.
    if (!stored || it == m_runtimes.end()) {
        m_settings.slot->release(holderOf(identifier));
        return;
    }
    try {
        launch(*stored, m_startWhenFreeOptions);
    } catch (const PlatformError &error) {
        qCWarning(lcTunneld).noquote() << "tunnel" << identifier
                                       << "could not start after the other ended:" << error.what();
        m_settings.slot->release(holderOf(identifier));
        // The error is published with the disconnected status, so the requester learns why the
        // queued start failed.
        setStatus(identifier, VPNStatus::disconnected, error);
    }
}

// Clears the queued start and cancels its expiry. The claim is released unless a session already
// runs, and disconnected is published only when a runtime exists, with the optional error
// attached.
void TunnelModule::dropWaiting(const std::optional<PlatformError> &error)
{
    if (m_startWhenFree.isEmpty())
        return;
    const QString identifier = std::exchange(m_startWhenFree, QString());
    m_startWhenFreeExpiry.cancel();
    m_startWhenFreeExpiry = {};
    const auto it = m_runtimes.find(identifier);
    if (it != m_runtimes.end() && it->second.session)
        return; // already running: the claim is that tunnel's now
    m_settings.slot->release(holderOf(identifier));
    if (it != m_runtimes.end())
        setStatus(identifier, VPNStatus::disconnected, error);
}

// identifier, timeout and token are by value so they outlive the caller across the sleep.
QCoro::Task<void> TunnelModule::expireWaiting(QString identifier, Duration timeout, CancelToken token)
{
    QPointer<TunnelModule> self(this);
    try {
        co_await Clock::shared().sleep(timeout, token);
    } catch (const CancellationError &) {
        co_return; // started, stopped or replaced meanwhile
    }
    // The identifier check keeps a late wake-up from dropping a start queued later for another
    // profile.
    if (!self || m_startWhenFree != identifier)
        co_return;
    qCWarning(lcTunneld).noquote() << "tunnel" << identifier << "start dropped: the machine did not become free";
    dropWaiting(PlatformError(VPNError::domain, VPNError::connectionFailed,
        QStringLiteral("the start waited too long for the other VPN to end")));
}

// A holder that names no runtime of this module is ignored.
void TunnelModule::onGiveWay(const QString &holder)
{
    for (auto &[identifier, runtime] : m_runtimes) {
        if (holderOf(identifier) != holder)
            continue;
        if (m_startWhenFree == identifier) {
            // A start that is only waiting gives way by being dropped; its claim is released.
            dropWaiting(std::nullopt);
            return;
        }
        cancelRestart(runtime);
        runtime.startAfterStop = false;
        // The stop counts as requested, so its exit schedules no on-demand restart.
        if (runtime.session)
            stopTunnel(identifier, StopReason::userInitiated, true);
        else
            m_settings.slot->release(holder);
        return;
    }
}

// Callers must already hold the slot claim, and a failure here throws before any runtime field or
// signal is set, leaving the claim for the caller to release.
void TunnelModule::launch(const StoredProfile &stored, const QVariantMap &options)
{
    const QString identifier = stored.profile.identifier;
    if (!stored.profile.protocolConfiguration)
        throw PlatformError(
            VPNError::domain, VPNError::configurationInvalid, QStringLiteral("profile has no protocol"));
    // The host's configuration may have changed since the save.
    const auto webAPI = webAPIOf(stored.profile);
    const QString executable = m_registry.executableFor(stored.profile.protocolConfiguration->providerBundleIdentifier);
    auto &runtime = runtimeFor(stored);
    // Parented to this module, so a session still alive is destroyed with it.
    auto *session = new ProviderSession(executable, m_settings.timing, m_settings.bounds, this);
    session->setNetworkRecord(m_settings.networkRecord, identifier);
    try {
        session->launch();
    } catch (const PlatformError &) {
        // Nothing changed yet: drop the session and pass the failure on.
        delete session;
        throw;
    }
    // Flags from any earlier session are cleared; connected needs both startCompleted and
    // settingsApplied again.
    runtime.session = session;
    runtime.startCompleted = false;
    runtime.settingsApplied = false;
    runtime.reasserting = false;
    runtime.stopRequested = false;
    runtime.startAfterStop = false;
    // Each handler compares the runtime's current session with the one it was connected for, so
    // signals from a replaced or ended session change nothing.
    connect(session, &ProviderSession::networkSettingsApplied, this, [this, identifier, session](bool applied) {
        auto it = m_runtimes.find(identifier);
        if (it == m_runtimes.end() || it->second.session != session || !applied)
            return;
        it->second.settingsApplied = true;
        updateStatus(identifier);
    });
    connect(session, &ProviderSession::reassertingChanged, this, [this, identifier, session](bool reasserting) {
        auto it = m_runtimes.find(identifier);
        if (it == m_runtimes.end() || it->second.session != session)
            return;
        it->second.reasserting = reasserting;
        updateStatus(identifier);
    });
    connect(session, &ProviderSession::cancelRequested, this, [this, identifier, session](const QJsonObject &error) {
        auto it = m_runtimes.find(identifier);
        if (it == m_runtimes.end() || it->second.session != session)
            return;
        if (!error.isEmpty())
            qCInfo(lcTunneld).noquote() << "tunnel" << identifier
                                        << "cancelled by its provider:" << PlatformError::fromJson(error).what();
        // An empty error stops with StopReason::none and any other with providerFailed; neither
        // counts as requested, so an on-demand profile may restart after the exit.
        stopTunnel(identifier, error.isEmpty() ? StopReason::none : StopReason::providerFailed, false);
    });
    connect(session, &ProviderSession::exited, this, [this, identifier, session] { onExited(identifier, session); });
    setStatus(identifier, VPNStatus::connecting);
    // The CA file comes from the policy entry only when the profile names a web API.
    ProviderStart start { .profile = stored.profile,
        .ownerUid = stored.ownerUid,
        .ownerGid = stored.ownerGid,
        .options = options,
        .webAPICAFile = webAPI ? webAPI->caFile : QString() };
    detach(this, runStart(identifier, session, std::move(start)), "tunnel start");
}

// The result is dropped when the module or session is gone, the runtime holds another session, or
// the status left connecting, for example because a stop began.
QCoro::Task<void> TunnelModule::runStart(QString identifier, QPointer<ProviderSession> session, ProviderStart start)
{
    QPointer<TunnelModule> self(this);
    std::optional<PlatformError> failure;
    try {
        co_await session->start(start);
    } catch (const PlatformError &error) {
        failure = error;
    }
    if (!self || !session)
        co_return;
    auto it = m_runtimes.find(identifier);
    if (it == m_runtimes.end() || it->second.session != session || it->second.status != VPNStatus::connecting)
        co_return;
    if (failure) {
        qCInfo(lcTunneld).noquote() << "tunnel" << identifier << "start failed:" << failure->what();
        // Not marked requested, so onExited may schedule an on-demand restart.
        stopTunnel(identifier, StopReason::providerFailed, false);
        co_return;
    }
    // Connected still needs settingsApplied; updateStatus decides.
    it->second.startCompleted = true;
    updateStatus(identifier);
}

// Drops a queued start of the profile, clears any pending restart and any restart queued behind a
// stop, and stops a running session as requested. A profile with no runtime just reports success.
QJsonObject TunnelModule::stop(const QJsonObject &body, const Caller &caller)
{
    const auto stored = requireAccess(body, caller);
    if (m_startWhenFree == stored.profile.identifier)
        dropWaiting(std::nullopt);
    const auto it = m_runtimes.find(stored.profile.identifier);
    if (it == m_runtimes.end())
        return {};
    cancelRestart(it->second);
    it->second.startAfterStop = false;
    if (it->second.session)
        stopTunnel(stored.profile.identifier, StopReason::userInitiated, true);
    return {};
}

// stopRequested only ever turns on here, so a later unrequested stop cannot clear it. A call while
// already disconnecting records that flag and starts no second stop.
void TunnelModule::stopTunnel(const QString &identifier, StopReason reason, bool requested)
{
    auto it = m_runtimes.find(identifier);
    if (it == m_runtimes.end() || !it->second.session)
        return;
    auto &runtime = it->second;
    runtime.stopRequested = runtime.stopRequested || requested;
    if (runtime.status == VPNStatus::disconnecting)
        return;
    setStatus(identifier, VPNStatus::disconnecting);
    detach(this, stopSession(runtime.session, int(reason)), "tunnel stop");
}

// The session may be gone by the time the detached task runs, so the QPointer is checked first.
QCoro::Task<void> TunnelModule::stopSession(QPointer<ProviderSession> session, int reason)
{
    if (session)
        co_await session->stop(reason);
}

// The exited session is always scheduled for deletion, even when the runtime has moved on to a
// newer one. The flags are read before being reset, since the steps below depend on them.
void TunnelModule::onExited(const QString &identifier, ProviderSession *session)
{
    session->deleteLater();
    auto it = m_runtimes.find(identifier);
    if (it == m_runtimes.end() || it->second.session != session)
        return;
    auto &runtime = it->second;
    const bool requested = runtime.stopRequested;
    const bool startAgain = runtime.startAfterStop;
    const auto options = runtime.startOptions;
    runtime.session = nullptr;
    runtime.startCompleted = runtime.settingsApplied = runtime.reasserting = false;
    runtime.stopRequested = runtime.startAfterStop = false;
    setStatus(identifier, VPNStatus::disconnected);

    // The provider's network changes are undone (the session did so before it reported the exit): the
    // machine is free again, unless this tunnel starts again at once.
    const auto stored = m_store.find(identifier);
    // A relaunch keeps the slot claim; if it fails the error is logged and the claim is released
    // below.
    if (stored && startAgain) {
        try {
            launch(*stored, options);
            return;
        } catch (const PlatformError &error) {
            qCWarning(lcTunneld).noquote() << "tunnel" << identifier << "could not start again:" << error.what();
        }
    }
    m_settings.slot->release(holderOf(identifier));
    // A removed profile loses its runtime entry once its session has ended.
    if (!stored) {
        m_runtimes.erase(identifier);
        return;
    }
    // A failed relaunch after a queued restart leaves the tunnel disconnected without an on-demand
    // retry.
    if (startAgain)
        return;
    // Only an exit nobody asked for, of a profile that wants on-demand connect, leads to a
    // restart.
    if (!requested && stored->profile.wantsOnDemandConnect())
        scheduleRestart(identifier);
}

// Each call waits the stored backoff, or backoffBase when that is zero, then doubles it up to
// backoffMax. With base 1 s and max 8 s the waits are 1, 2, 4, 8, 8 s; start and reaching
// connected reset it to zero.
void TunnelModule::scheduleRestart(const QString &identifier)
{
    auto &runtime = m_runtimes[identifier];
    const Duration delay = runtime.backoff > Duration { 0 } ? runtime.backoff : m_settings.backoffBase;
    runtime.backoff = std::min(delay * 2, m_settings.backoffMax);
    runtime.restart.cancel();
    runtime.restart = CancelToken::make();
    qCInfo(lcTunneld).noquote() << "tunnel" << identifier << "ended on its own; on-demand start in"
                                << std::chrono::duration_cast<std::chrono::milliseconds>(delay).count() << "ms";
    detach(this, restartAfter(identifier, delay, runtime.restart), "tunnel restart");
}

// After the sleep every condition is checked again, since the profile may be removed, running, or
// no longer on-demand.
QCoro::Task<void> TunnelModule::restartAfter(QString identifier, Duration delay, CancelToken token)
{
    QPointer<TunnelModule> self(this);
    try {
        co_await Clock::shared().sleep(delay, token);
    } catch (const CancellationError &) {
        co_return; // called off by a start, stop, save or removal
    }
    if (!self)
        co_return;
    const auto stored = m_store.find(identifier);
    const auto it = m_runtimes.find(identifier);
    if (!stored || it == m_runtimes.end() || it->second.session || !stored->profile.wantsOnDemandConnect())
        co_return;
    // An on-demand start never takes the machine from a tunnel someone started: it tries again later.
    if (!m_settings.slot->tryClaim(holderOf(identifier), stored->ownerUid)) {
        qCInfo(lcTunneld).noquote() << "tunnel" << identifier << "on-demand start skipped: the machine's tunnel is"
                                    << m_settings.slot->holders().join(QStringLiteral(", "));
        scheduleRestart(identifier);
        co_return;
    }
    try {
        launch(*stored, {});
    } catch (const PlatformError &error) {
        qCWarning(lcTunneld).noquote() << "tunnel" << identifier << "on-demand start failed:" << error.what();
        m_settings.slot->release(holderOf(identifier));
        scheduleRestart(identifier);
    }
}

// Cancelling wakes restartAfter with CancellationError; the emptied token leaves nothing to cancel
// again.
void TunnelModule::cancelRestart(Runtime &runtime)
{
    runtime.restart.cancel();
    runtime.restart = {};
}

// Moves connecting to connected or reasserting only once both startCompleted and settingsApplied
// are set, and switches between connected and reasserting when the provider reports it. In any
// other status a report changes nothing.
void TunnelModule::updateStatus(const QString &identifier)
{
    auto &runtime = m_runtimes[identifier];
    switch (runtime.status) {
    case VPNStatus::connecting:
        if (runtime.startCompleted && runtime.settingsApplied) {
            // Set before setStatus, which keeps connectedDate only for connected and reasserting.
            runtime.connectedDate = QDateTime::currentDateTimeUtc();
            runtime.backoff = Duration { 0 };
            setStatus(identifier, runtime.reasserting ? VPNStatus::reasserting : VPNStatus::connected);
        }
        break;
    case VPNStatus::connected:
    case VPNStatus::reasserting:
        setStatus(identifier, runtime.reasserting ? VPNStatus::reasserting : VPNStatus::connected);
        break;
    default:
        break;
    }
}

// Creates the runtime if absent. An unchanged status with no error publishes nothing, while an
// error always publishes, even with the same status. The event goes only to the runtime's owner.
void TunnelModule::setStatus(const QString &identifier, VPNStatus status, const std::optional<PlatformError> &error)
{
    auto &runtime = m_runtimes[identifier];
    if (status != VPNStatus::connected && status != VPNStatus::reasserting)
        runtime.connectedDate.reset();
    if (runtime.status == status && !error)
        return;
    runtime.status = status;
    QJsonObject body = ConnectionState { status, runtime.connectedDate }.toJson();
    body.insert(key::identifier, identifier);
    if (error)
        body.insert(key::lastDisconnectError, error->toJson());
    m_events.publish(event::tunnelStatus, body, runtime.owner);
}

// Forwards base64 data to the running provider and returns its base64 reply, or null when the
// provider gives none. A per-connection counter limits how many messages wait at once.
QCoro::Task<QJsonObject> TunnelModule::message(QJsonObject body, Caller caller)
{
    const auto stored = requireAccess(body, caller);
    const auto data = body.value(key::data);
    if (!data.isString())
        badRequest(QStringLiteral("data missing"));
    const auto it = m_runtimes.find(stored.profile.identifier);
    QPointer<ProviderSession> session = it != m_runtimes.end() ? it->second.session : nullptr;
    if (!session || session->hasExited())
        throw PlatformError(VPNError::domain, VPNError::connectionFailed, QStringLiteral("tunnel not running"));
    // A local copy of the shared counter map, so the scope guard can still decrement it if the
    // module is destroyed while the reply is awaited.
    const auto inFlight = m_messagesInFlight;
    if ((*inFlight)[caller.connection] >= m_settings.bounds.messagesInFlight)
        throw PlatformError(HostError::domain, HostError::limitExceeded,
            QStringLiteral("%1 messages of this connection still wait for the tunnel's answer; send more once they "
                           "are answered")
                .arg(m_settings.bounds.messagesInFlight));
    ++(*inFlight)[caller.connection];
    // Runs when the coroutine ends, whether it returns or throws, and erases the entry at zero so
    // the map holds only connections with messages waiting.
    const auto release = qScopeGuard([inFlight, connection = caller.connection] {
        if (--(*inFlight)[connection] <= 0)
            inFlight->erase(connection);
    });
    const auto reply = co_await session->message(QByteArray::fromBase64(data.toString().toLatin1()));
    co_return QJsonObject { { key::data, reply ? QJsonValue(QString::fromLatin1(reply->toBase64())) : QJsonValue() } };
}

// Works on a snapshot, because stopTunnel and the awaits below can change m_runtimes. A profile
// with disconnectOnSleep is stopped as not requested, so an on-demand restart may follow its exit;
// any other session is put to sleep, one at a time.
QCoro::Task<void> TunnelModule::willSleep()
{
    QPointer<TunnelModule> self(this);
    QList<std::pair<QString, QPointer<ProviderSession>>> running;
    for (const auto &[identifier, runtime] : m_runtimes)
        if (runtime.session)
            running.append({ identifier, runtime.session });
    for (const auto &[identifier, session] : running) {
        if (!self)
            co_return;
        const auto stored = m_store.find(identifier);
        if (stored && stored->profile.protocolConfiguration && stored->profile.protocolConfiguration->disconnectOnSleep)
            stopTunnel(identifier, StopReason::sleep, false);
        else if (session)
            co_await session->sleep();
    }
}

// Sessions already shutting down are not woken.
void TunnelModule::didWake()
{
    for (const auto &[identifier, runtime] : m_runtimes)
        if (runtime.session && runtime.status != VPNStatus::disconnecting)
            runtime.session->wake();
}

// Drops the queued start and cancels every restart. Running sessions are marked requested so their
// exits schedule no restart, then stopped one after another, stopping early if the module is
// destroyed.
QCoro::Task<void> TunnelModule::shutdown()
{
    QPointer<TunnelModule> self(this);
    QList<QPointer<ProviderSession>> running;
    dropWaiting(std::nullopt);
    for (auto &[identifier, runtime] : m_runtimes) {
        cancelRestart(runtime);
        if (runtime.session) {
            runtime.stopRequested = true;
            running.append(runtime.session);
        }
    }
    for (const auto &session : running) {
        if (!self)
            co_return;
        if (session)
            co_await session->stop(int(StopReason::none));
    }
}

} // namespace kx::tunneld
