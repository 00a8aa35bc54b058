/*
 * Edits and saves the IKEv2 profile held by the personal-VPN manager. add fills a protocol record
 * and writes it, with the description and the enabled flag, into the manager's profile before
 * saving. disable only turns on-demand off, and remove runs detached. Each change edits the
 * profile the manager already holds, so a load must come first for a save to build on the stored
 * configuration.
 */
#include "vpn/ikev2/AccessPersonalProfile.h"

#include "platform/async/Detach.h"
#include "vpn/types/VPNLog.h"

#include <QDebug>

namespace kx {

AccessPersonalProfile::AccessPersonalProfile(PersonalVPNManager *manager)
    : m_manager(manager)
{ }

QCoro::Task<void> AccessPersonalProfile::load()
{
    co_await m_manager->loadFromPreferences();
}

QCoro::Task<void> AccessPersonalProfile::add(QString serverIP, QString accessID, QByteArray passwordReference,
    QString vpnName, bool isAutoConnect, std::optional<QByteArray> certificateAuthority)
{
    personal::IKEv2ProtocolRecord protocol;
    protocol.serverAddress = serverIP;
    protocol.remoteIdentifier = serverIP;
    protocol.disconnectOnSleep = false;
    protocol.deadPeerDetectionRate = personal::IKEv2ProtocolRecord::dpdHigh;
    // There is no certificate or shared-secret method. With extended authentication on, the client
    // identifies itself by accessID and the referenced password.
    protocol.authenticationMethod = personal::IKEv2ProtocolRecord::none;
    protocol.useExtendedAuthentication = true;
    protocol.username = accessID;
    protocol.passwordReference = passwordReference;
    protocol.certificateAuthority = certificateAuthority;

    auto &profile = m_manager->profile();
    // Without auto-connect, the on-demand rules and flag stay as the loaded profile had them.
    if (isAutoConnect) {
        profile.onDemandRules
            = { hostlink::OnDemandRule { hostlink::OnDemandRule::Action::connect, hostlink::OnDemandRule::any } };
        profile.onDemandEnabled = true;
    }
    profile.enabled = true;
    profile.protocolConfiguration = protocol;
    profile.localizedDescription = vpnName;
    co_await m_manager->saveToPreferences();
}

QCoro::Task<void> AccessPersonalProfile::disable()
{
    // Nothing saved, nothing to switch off: saving here would create a blank configuration. (Unloaded, the
    // save below refuses as stale.)
    if (m_manager->isLoaded() && !m_manager->profile().protocolConfiguration)
        co_return;
    m_manager->profile().onDemandEnabled = false;
    co_await m_manager->saveToPreferences();
}

void AccessPersonalProfile::remove()
{
    // The task holds a QPointer, so a manager destroyed before the task runs is skipped rather
    // than used.
    auto removal = [](QPointer<PersonalVPNManager> manager) -> QCoro::Task<void> {
        try {
            if (manager)
                co_await manager->removeFromPreferences();
        } catch (const PlatformError &error) {
            // Removal is requested without waiting for its outcome; a failure is only logged.
            qCWarning(lcPersonalVPN).noquote() << "personal VPN removal failed:" << error.message();
        }
    };
    detach(m_manager, removal(m_manager), "personal VPN removal");
}

} // namespace kx
