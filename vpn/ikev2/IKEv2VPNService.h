#pragma once

#include "platform/async/CancelToken.h"
#include "platform/hostlink/VPNStatus.h"
#include "vpn/ikev2/AccessPersonalProfile.h"
#include "vpn/ikev2/Certificate.h"
#include "vpn/ikev2/IKEv2Config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

namespace kx {

/// Owner of the IKEv2 personal-VPN profile for one configuration: installs the
/// keychain items, saves the profile, starts and stops the connection, waits
/// for the disconnection (bounded, on the shared clock), and reports status,
/// connected date and profile name. Holds no connection state of its own.
class IKEv2VPNService {
public:
    /// Keeps the configuration; its keychain items are written by load().
    IKEv2VPNService(std::optional<IKEv2Config> config, bool isAutoConnect, bool isDebugMode,
        PersonalVPNManager *manager = &PersonalVPNManager::shared(),
        keychain::Keychain &keychain = keychain::Keychain::shared());

    bool isAutoConnect() const { return m_isAutoConnect; }
    void setIsAutoConnect(bool on) { m_isAutoConnect = on; }

    /// The password item's reference for `config`, writing the item when there is none.
    std::optional<QByteArray> passwordReference(const IKEv2Config &config);

    /// Stops a live connection and waits up to five one-second checks for it
    /// to be down. IKEv2Error::timeout when it is not; the host's refusal of
    /// the stop is raised unchanged.
    QCoro::Task<void> waitDisconnected(CancelToken token = {});
    /// Installs the keychain items and saves the profile; returns one second after the save.
    QCoro::Task<void> load(IKEv2Config config, CancelToken token = {});
    /// Reloads, waits for the disconnection, removes the profile and awaits the removal.
    QCoro::Task<void> remove(CancelToken token = {});
    QCoro::Task<void> start(CancelToken token = {});
    /// Asks the host to stop the connection; the host's refusal is raised.
    QCoro::Task<void> stop();
    QCoro::Task<void> stopAndRemove(CancelToken token = {});
    QCoro::Task<void> saveProfile(IKEv2Config config, QByteArray passwordReference, CancelToken token = {});
    QCoro::Task<void> disableProfile(bool waitDisconnected, CancelToken token = {});
    std::optional<QDateTime> getConnectedDate() const;
    /// Reloads the preferences, then returns the connection's status.
    QCoro::Task<VPNStatus> getStatus();
    std::optional<QString> getProfileName() const;

    Certificate &certManager() { return m_certManager; }
    AccessPersonalProfile &profile() { return m_profile; }
    const std::optional<IKEv2Config> &config() const { return m_config; }

private:
    static std::optional<QByteArray> referenceFor(Certificate &certificates, const IKEv2Config &config);

    Certificate m_certManager;
    const std::optional<IKEv2Config> m_config;
    bool m_isAutoConnect;
    const bool m_isDebugMode;
    AccessPersonalProfile m_profile;
};

} // namespace kx
