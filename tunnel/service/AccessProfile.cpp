/*
 * Keeps m_managers, the application's tunnel-profile managers, in step with the host. loadAll
 * replaces the list, load and remove drop a manager the host no longer has, and add appends one
 * after a successful save. Each coroutine takes a QPointer to itself before awaiting and touches
 * m_managers only if the object still exists afterward. disableAll and removeAll walk a copy of
 * the list, because the calls inside them may remove entries, and they carry on past failures.
 */
#include "tunnel/service/AccessProfile.h"

#include "platform/async/Detach.h"
#include "platform/hostlink/HostClient.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/service/TunnelServiceLog.h"

#include <QDebug>

namespace kx {

using namespace hostlink;

AccessProfile::AccessProfile(HostClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client ? client : &HostClient::shared())
{
    // The detached load leaves the list empty until it finishes, so getManagers may return nothing
    // right after construction.
    detach(this, initialLoad(), "tunnel profile load");
}

QCoro::Task<void> AccessProfile::initialLoad()
{
    try {
        co_await loadAll();
    } catch (const PlatformError &error) {
        // Only a warm-up: every operation that needs the list loads or reports on its own.
        qCDebug(lcTunnelService).noquote() << "initial profile load failed:" << error.what();
    }
}

QCoro::Task<QList<AccessProfile::Manager>> AccessProfile::loadAll(CancelToken token)
{
    QPointer<AccessProfile> self(this);
    auto managers
        = co_await TunnelProviderManager::loadAllFromPreferences(m_client, MainBundle::identifier(), std::move(token));
    if (self)
        m_managers = managers;
    co_return managers;
}

bool AccessProfile::isGone(const PlatformError &error)
{
    return error.is(VPNError::domain, VPNError::configurationInvalid);
}

QCoro::Task<bool> AccessProfile::load(Manager manager, CancelToken token)
{
    QPointer<AccessProfile> self(this);
    try {
        co_await manager->loadFromPreferences(std::move(token));
    } catch (const PlatformError &error) {
        // Errors other than a missing profile propagate, and the list is left unchanged.
        if (!isGone(error))
            throw;
        if (self)
            m_managers.removeAll(manager);
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> AccessProfile::add(Manager manager, ProfileInfo info, CancelToken token)
{
    // A new protocol replaces the manager's earlier one rather than editing it.
    TunnelProviderProtocol protocol;
    // The username is set only when given. A new protocol object therefore drops any earlier
    // username.
    if (info.username)
        protocol.username = info.username;
    protocol.serverAddress = info.serverIP;
    protocol.providerBundleIdentifier = info.bundleID;
    protocol.providerConfiguration = info.config;
    protocol.disconnectOnSleep = false;
    protocol.includeAllNetworks = true;
    // Local networks are excluded only for a system extension.
    if (info.isSystemextension)
        protocol.excludeLocalNetworks = true;

    auto &profile = manager->profile();
    profile.protocolConfiguration = protocol;
    profile.localizedDescription = info.profileName;
    profile.enabled = true;
    // Without auto-connect, the manager's existing on-demand rules and flag are left as they were.
    if (info.isAutoConnect) {
        profile.onDemandRules = { OnDemandRule { OnDemandRule::Action::connect, OnDemandRule::any } };
        profile.onDemandEnabled = true;
    }
    QPointer<AccessProfile> self(this);
    co_await manager->saveToPreferences(std::move(token));
    // The manager is appended only after the save succeeds. A throwing save leaves the list as it
    // was.
    if (self)
        m_managers.append(manager);
}

QCoro::Task<bool> AccessProfile::disable(Manager manager)
{
    const bool kept = co_await load(manager);
    if (!kept)
        co_return false;
    manager->profile().onDemandEnabled = false;
    co_await manager->saveToPreferences();
    co_return true;
}

QCoro::Task<void> AccessProfile::disableAll()
{
    std::optional<PlatformError> failure;
    // A copy is iterated because disable's reload can remove a gone manager from m_managers during
    // the loop.
    const auto managers = m_managers;
    for (const auto &manager : managers) {
        try {
            co_await disable(manager);
        } catch (const PlatformError &error) {
            failure = error; // the next manager still gets its turn
        }
    }
    if (failure)
        throw *failure;
}

QCoro::Task<void> AccessProfile::remove(Manager manager)
{
    QPointer<AccessProfile> self(this);
    try {
        co_await manager->removeFromPreferences();
    } catch (const PlatformError &error) {
        // A profile the host no longer has counts as removed, so it is still dropped from the
        // list.
        if (!isGone(error))
            throw;
    }
    if (self)
        m_managers.removeAll(manager);
}

QCoro::Task<void> AccessProfile::removeAll()
{
    QPointer<AccessProfile> self(this);
    std::optional<PlatformError> failure;
    const auto managers = m_managers;
    for (const auto &manager : managers) {
        try {
            co_await remove(manager);
        } catch (const PlatformError &error) {
            failure = error; // the next manager still gets its turn
        }
    }
    // If the object was destroyed during the loop, no failure is raised.
    if (!self)
        co_return;
    if (failure)
        throw *failure;
    // Cleared only when every removal succeeded. After a failure, the entries that were removed
    // successfully have already been dropped by remove.
    m_managers.clear();
}

} // namespace kx
