/*
 * Drives the tunnel profile through an AccessProfile store that it owns. initilize or load picks
 * m_current, saveProfile writes a ProfileInfo built from OpenVPNConfig, and start, openVPNMessage
 * and getConncetionTime act on m_current. stop, stopAndRemove, getStatus and getProfileName first
 * reload every profile from the host, then either walk all of them or pick one with liveOrFirst. A
 * profile the host no longer has counts as already stopped. start, saveProfile and openVPNMessage
 * throw when m_current is unset.
 */
#include "tunnel/service/OpenVPNService.h"

#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "platform/hostlink/HostClient.h"
#include "tunnel/config/ProviderConfig.h"
#include "tunnel/service/TunnelServiceLog.h"
#include "tunnel/settings/OpenVPNError.h"

#include <QPointer>

namespace kx {

using namespace hostlink;

namespace {
// Appended to the bundle ID: "a.b" becomes "a.b.systemextension" for a system extension, else
// "a.b.PacketTunnel".
const QString kSystemExtensionSuffix = QStringLiteral(".systemextension");
const QString kAppExtensionSuffix = QStringLiteral(".PacketTunnel");
constexpr auto kStopSettle = std::chrono::seconds(1);
constexpr auto kDisconnectCheckInterval = std::chrono::milliseconds(500);
// Five checks with a 0.5 s pause each mean at least 2.5 s of waiting before waitDisconnected gives
// up.
constexpr int kDisconnectChecks = 5;

bool isDown(VPNStatus status)
{
    // Only invalid and disconnected count as down here. waitDisconnected also accepts
    // disconnecting once it has asked for a stop.
    return status == VPNStatus::invalid || status == VPNStatus::disconnected;
}

/// The first profile whose tunnel is up or on its way, else the first one.
OpenVPNService::Manager liveOrFirst(const QList<OpenVPNService::Manager> &managers)
{
    for (const auto &manager : managers) {
        if (!isDown(manager->connection().status()))
            return manager;
    }
    // Precondition: the list is not empty. Both callers check isEmpty first.
    return managers.first();
}

/// Asks the host to stop the tunnel; false when the host no longer has its profile, which is as stopped.
QCoro::Task<bool> stopUnlessGone(OpenVPNService::Manager manager)
{
    try {
        co_await manager->connection().stopVPNTunnel();
    } catch (const PlatformError &error) {
        if (!AccessProfile::isGone(error))
            throw;
        co_return false;
    }
    co_return true;
}
} // namespace

OpenVPNService::OpenVPNService(std::optional<OpenVPNConfig> config, HostClient *client, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_profile(new AccessProfile(client, this))
{
    detach(this, initialLoad(), "tunnel profile load");
}

QCoro::Task<void> OpenVPNService::initialLoad()
{
    try {
        co_await m_profile->loadAll();
    } catch (const PlatformError &error) {
        // Only a warm-up, like the store's own; later operations load again.
        qCDebug(lcTunnelService).noquote() << "initial profile load failed:" << error.what();
    }
}

QCoro::Task<void> OpenVPNService::initilize(std::optional<QString> subID, CancelToken token)
{
    QPointer<OpenVPNService> self(this);
    const auto managers = co_await m_profile->loadAll(std::move(token));
    if (!self)
        co_return;
    if (subID) {
        for (const auto &manager : managers) {
            // A match is by profile name equal to the sub-ID. m_config's vpnName is updated only
            // on a match.
            if (manager->profile().localizedDescription == *subID) {
                m_current = manager;
                if (m_config)
                    m_config->vpnName = *subID;
                co_return;
            }
        }
    }
    // With no match, or no sub-ID, the first profile is chosen, or null when there are none.
    m_current = managers.isEmpty() ? nullptr : managers.first();
}

QCoro::Task<void> OpenVPNService::load(OpenVPNConfig config, CancelToken token)
{
    Manager selected;
    // This searches the kept list without asking the host. If the list is empty or stale, a new
    // manager is created for the name.
    for (const auto &manager : m_profile->getManagers()) {
        if (manager->profile().localizedDescription == config.vpnName) {
            selected = manager;
            break;
        }
    }
    m_current = selected ? selected : std::make_shared<TunnelProviderManager>(m_profile->client());
    co_await saveProfile(std::move(config), std::move(token));
}

QCoro::Task<void> OpenVPNService::saveProfile(OpenVPNConfig config, CancelToken token)
{
    if (!m_current)
        throw OpenVPNError::notFoundManager(OpenVPNStep::config, OpenVPNError::managerNilText);
    const Manager manager = m_current;
    // The reload's result is not checked. A manager whose profile is gone is still written and
    // saved by add below.
    co_await m_profile->load(manager, token);

    ProfileInfo info;
    info.bundleID = config.bundleID + (config.isSystemextension ? kSystemExtensionSuffix : kAppExtensionSuffix);
    // Without connectInfo the server address is empty and no username is set.
    info.serverIP = config.connectInfo ? config.connectInfo->serverIP : QString();
    if (config.connectInfo)
        info.username = config.connectInfo->accessID;
    info.config = QVariantMap {
        { ProviderConfig::subIDKey, config.vpnName },
        { ProviderConfig::secAutoConnectKey, QVariant::fromValue<qint64>(config.secAutoConnect) },
        { ProviderConfig::isDebugModeKey, config.isDebugMode() },
        { ProviderConfig::isSystemextensionKey, config.isSystemextension },
        { ProviderConfig::baseURLKey, config.baseURL },
        { ProviderConfig::cryptionKeyKey, config.cryptionKey },
        { ProviderConfig::appNameKey, config.appName },
        { ProviderConfig::osKey, rawValue(config.os) },
    };
    info.profileName = config.vpnName;
    info.isAutoConnect = config.isAutoConnect;
    info.isSystemextension = config.isSystemextension;
    co_await m_profile->add(manager, std::move(info), std::move(token));
}

QCoro::Task<void> OpenVPNService::remove()
{
    co_await m_profile->removeAll();
}

QCoro::Task<void> OpenVPNService::start(CancelToken token)
{
    if (!m_current)
        throw OpenVPNError::notFoundManager(OpenVPNStep::start, OpenVPNError::notFoundManagerText);
    const Manager manager = m_current;
    co_await m_profile->load(manager, token);
    co_await manager->connection().startVPNTunnel({}, std::move(token));
}

QCoro::Task<void> OpenVPNService::stop()
{
    const auto managers = co_await m_profile->loadAll();
    for (const auto &manager : managers) {
        // A switch the host refuses does not keep the tunnel up: the stop is asked all the same, and the
        // switch's failure is heard only when the stop was taken.
        std::exception_ptr switchFailure;
        bool kept = true;
        try {
            kept = co_await m_profile->disable(manager);
        } catch (const std::exception &) {
            switchFailure = std::current_exception();
        }
        // A profile the host no longer has is skipped, with neither a wait nor a stop.
        if (!kept)
            continue;
        // The 1 s pause lets the on-demand change take effect before the status is checked.
        co_await Clock::shared().sleep(kStopSettle);
        if (manager->connection().status() != VPNStatus::disconnected)
            co_await stopUnlessGone(manager);
        // The switch failure is raised only after the stop was asked. It ends the loop, so later
        // profiles are not processed.
        if (switchFailure)
            std::rethrow_exception(switchFailure);
    }
}

QCoro::Task<void> OpenVPNService::stopAndRemove()
{
    const auto managers = co_await m_profile->loadAll();
    for (const auto &manager : managers) {
        // A timeout here ends the loop before removal, leaving this profile and every later one in
        // place.
        co_await waitDisconnected(manager);
        co_await m_profile->remove(manager);
    }
}

QCoro::Task<void> OpenVPNService::waitDisconnected(Manager manager)
{
    // A null argument falls back to m_current.
    const Manager target = manager ? manager : m_current;
    if (!target)
        throw OpenVPNError::notFoundManager(OpenVPNStep::remove, OpenVPNError::notFoundManagersText);
    if (isDown(target->connection().status()))
        co_return;
    for (int attempt = 0; attempt < kDisconnectChecks; ++attempt) {
        // A profile the host no longer has is down.
        bool kept = true;
        try {
            kept = co_await m_profile->disable(target);
        } catch (const PlatformError &error) {
            // The stop is asked all the same, and the removal that follows takes on-demand with the profile:
            // a switch the host refuses leaves nothing to start again.
            qCWarning(lcTunnelService).noquote() << "switching on-demand off before the stop failed:" << error.what();
        }
        if (!kept)
            co_return;
        co_await Clock::shared().sleep(kDisconnectCheckInterval);
        kept = co_await stopUnlessGone(target);
        if (kept)
            kept = co_await m_profile->load(target);
        if (!kept)
            co_return;
        const auto status = target->connection().status();
        if (isDown(status) || status == VPNStatus::disconnecting)
            co_return;
    }
    // Reached when all five rounds end with the tunnel neither down nor disconnecting, and the
    // profile still kept.
    throw OpenVPNError::timeout();
}

QCoro::Task<void> OpenVPNService::disableProfile()
{
    co_await m_profile->disableAll();
}

QCoro::Task<std::optional<OpenVPNMessageResponse>> OpenVPNService::openVPNMessage(
    OpenVPNMessageRequest request, CancelToken token)
{
    if (!m_current)
        throw OpenVPNError::failMessaging(OpenVPNError::managerForMessagingText);
    const Manager manager = m_current;
    const QByteArray message = request.toJson();
    // Every profile of the host is a tunnel-provider profile, so a session for
    // messages always exists here.
    const auto reply = co_await manager->connection().sendProviderMessage(message, std::move(token));
    // An absent reply from the extension gives no response.
    if (!reply)
        co_return std::nullopt;
    co_return OpenVPNMessageResponse::fromJson(*reply);
}

QCoro::Task<std::optional<QDateTime>> OpenVPNService::getConncetionTime()
{
    // Uses the current profile's cached state, or else the kept list, without reloading from the
    // host.
    if (m_current)
        co_return m_current->connection().connectedDate();
    const auto managers = m_profile->getManagers();
    if (managers.isEmpty())
        co_return std::nullopt;
    co_return managers.first()->connection().connectedDate();
}

QCoro::Task<std::optional<VPNStatus>> OpenVPNService::getStatus()
{
    const auto managers = co_await m_profile->loadAll();
    if (managers.isEmpty())
        co_return std::nullopt;
    // Example: with profiles [A disconnected, B connecting], B is chosen. With every profile down,
    // the first one is chosen.
    const Manager chosen = liveOrFirst(managers);
    co_await m_profile->load(chosen);
    co_return chosen->connection().status();
}

QCoro::Task<std::optional<QString>> OpenVPNService::getProfileName()
{
    const auto managers = co_await m_profile->loadAll();
    if (managers.isEmpty())
        co_return std::nullopt;
    const Manager chosen = liveOrFirst(managers);
    // Checked on the state loadAll brought, before the reload. A profile without a protocol
    // configuration gives no name.
    if (!chosen->profile().protocolConfiguration)
        co_return std::nullopt;
    co_await m_profile->load(chosen);
    // The reload's result is not checked. A profile gone meanwhile still yields the name it had
    // when loadAll ran.
    co_return chosen->profile().localizedDescription;
}

} // namespace kx
