#pragma once

#include "vpn/ikev2/PersonalVPNManager.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace kx {

/// Holds the personal-VPN manager and loads, writes, disables and removes the
/// IKEv2 profile. Load before changing: the saved profile is the base of every write.
class AccessPersonalProfile {
public:
    explicit AccessPersonalProfile(PersonalVPNManager *manager = &PersonalVPNManager::shared());

    PersonalVPNManager *manager() const { return m_manager; }
    void setManager(PersonalVPNManager *manager) { m_manager = manager; }

    /// Loads the saved configuration; the host's error is rethrown unchanged.
    QCoro::Task<void> load();
    /// Writes the IKEv2 profile (server address = remote identity, EAP user
    /// name, password reference, the CA the server's certificate must chain
    /// to) and saves it; with auto-connect, on-demand is switched on with one
    /// connect rule for any interface. The save error is rethrown unchanged.
    QCoro::Task<void> add(QString serverIP, QString accessID, QByteArray passwordReference, QString vpnName,
                          bool isAutoConnect, std::optional<QByteArray> certificateAuthority = std::nullopt);
    /// On-demand off, then saved.
    QCoro::Task<void> disable();
    /// Asks for the removal and returns at once, whatever the outcome.
    void remove();

private:
    PersonalVPNManager *m_manager;
};

} // namespace kx
