#pragma once

#include "platform/async/CancelToken.h"
#include "platform/hostlink/ConnectionState.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/keychain/Keychain.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <optional>

namespace kx::hostlink {
class HostClient;
}

namespace kx {

/// The application's one personal-VPN (IKEv2) configuration, kept by the
/// tunnel host. Load before changing and saving, as with any saved profile.
/// The connection status follows the host's pushes and every reload.
class PersonalVPNManager : public QObject {
    Q_OBJECT
public:
    /// Object of the VPN-status notification posted for the personal VPN.
    static inline const QString NotificationObject = QStringLiteral("personal");

    /// The process's manager, over the shared host client and keychain.
    static PersonalVPNManager &shared();

    explicit PersonalVPNManager(hostlink::HostClient &client,
        keychain::Keychain &keychain = keychain::Keychain::shared(), QObject *parent = nullptr);

    /// The host client it asks; null once that is gone.
    hostlink::HostClient *client() const;

    personal::PersonalProfile &profile() { return m_profile; }
    const personal::PersonalProfile &profile() const { return m_profile; }

    /// Reads the saved configuration and the connection state. Throws the host's PlatformError.
    QCoro::Task<void> loadFromPreferences();
    /// Saves profile(). Throws PlatformError VPNError::configurationStale when
    /// the configuration was not loaded first, so a blank profile never
    /// replaces the saved one.
    QCoro::Task<void> saveToPreferences();
    QCoro::Task<void> removeFromPreferences();
    /// removeFromPreferences() for a process about to end: written at once onto the open link
    /// (HostClient::callAtOnce).
    QCoro::Task<void> removeFromPreferencesAtOnce();
    /// The configuration was read from (or written to) the host in this run.
    bool isLoaded() const { return m_loaded; }
    /// Why the saved configuration could not be read at the last load (profile() is then blank); a save
    /// replaces it, a removal deletes it.
    const std::optional<PlatformError> &profileDamage() const { return m_damage; }

    /// Reads the password through the configuration's keychain reference and
    /// asks the host to connect. Returns once the host accepted; the outcome
    /// shows in the status. Throws PlatformError (configuration invalid when
    /// there is no configuration or its password cannot be read).
    QCoro::Task<void> startVPNTunnel(CancelToken token = {});
    /// Asks the host to disconnect; returns once the host took the stop (the status follows). Throws the
    /// host's PlatformError when it refuses or cannot be reached.
    QCoro::Task<void> stopVPNTunnel();
    /// stopVPNTunnel() for a process about to end: written at once onto the open link
    /// (HostClient::callAtOnce).
    QCoro::Task<void> stopVPNTunnelAtOnce();

    VPNStatus status() const { return m_state.status; }
    std::optional<QDateTime> connectedDate() const { return m_state.connectedDate; }
    /// Why the last attempt or tunnel ended, when it ended by a failure.
    const std::optional<PlatformError> &lastDisconnectError() const { return m_lastError; }

signals:
    void statusChanged();

private:
    /// The removal, through HostClient::callAtOnce when `atOnce`.
    QCoro::Task<void> removeProfile(bool atOnce);
    void applyConnection(const QJsonObject &connection);
    void onEvent(const QString &name, const QJsonObject &body);

    QPointer<hostlink::HostClient> m_client;
    keychain::Keychain &m_keychain;
    personal::PersonalProfile m_profile;
    hostlink::ConnectionState m_state;
    std::optional<PlatformError> m_lastError;
    std::optional<PlatformError> m_damage;
    /// The profile was read from (or written to) the host in this run.
    bool m_loaded = false;
};

} // namespace kx
