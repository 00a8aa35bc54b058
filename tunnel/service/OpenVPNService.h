#pragma once

#include "platform/hostlink/VPNStatus.h"
#include "tunnel/message/OpenVPNMessageRequest.h"
#include "tunnel/message/OpenVPNMessageResponse.h"
#include "tunnel/service/AccessProfile.h"
#include "tunnel/settings/OpenVPNConfig.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <optional>

namespace kx {

/// The application's owner of the OpenVPN tunnel's profile: finds the profile
/// of a sub-ID, writes it with its provider configuration, starts, stops and
/// removes the tunnel and asks the extension about it.
class OpenVPNService : public QObject {
    Q_OBJECT
public:
    using Manager = AccessProfile::Manager;

    explicit OpenVPNService(
        std::optional<OpenVPNConfig> config, hostlink::HostClient *client = nullptr, QObject *parent = nullptr);

    /// The profile the service works on.
    const Manager &current() const { return m_current; }
    void setCurrent(Manager manager) { m_current = std::move(manager); }
    /// The configuration given at creation.
    std::optional<OpenVPNConfig> &config() { return m_config; }
    const std::optional<OpenVPNConfig> &config() const { return m_config; }

    /// Selects `current`: the first profile named `subID`, else the first profile.
    QCoro::Task<void> initilize(std::optional<QString> subID, CancelToken token = {});
    /// Selects or creates the manager for `config.vpnName` and writes the profile.
    QCoro::Task<void> load(OpenVPNConfig config, CancelToken token = {});
    /// Removes every profile the store lists.
    QCoro::Task<void> remove();

    /// Starts the tunnel of `current`; returns once the host accepted.
    QCoro::Task<void> start(CancelToken token = {});
    /// For every profile: on-demand off, wait 1 s, stop the tunnel unless disconnected.
    QCoro::Task<void> stop();
    /// For every profile: wait until its tunnel is down, then remove it.
    QCoro::Task<void> stopAndRemove();
    /// Stops one tunnel (`manager`, else `current`) and checks up to five times, 0.5 s apart.
    QCoro::Task<void> waitDisconnected(Manager manager = nullptr);
    /// On-demand off for every profile of the store.
    QCoro::Task<void> disableProfile();
    /// Sends one request to the extension; nothing when it gives no (decodable) reply.
    QCoro::Task<std::optional<OpenVPNMessageResponse>> openVPNMessage(
        OpenVPNMessageRequest request, CancelToken token = {});
    /// Connected date of `current`, else of the store's first profile.
    QCoro::Task<std::optional<QDateTime>> getConncetionTime();
    /// Status of the active profile, else of the first.
    QCoro::Task<std::optional<VPNStatus>> getStatus();
    /// Name (sub-ID) of the active profile, else of the first.
    QCoro::Task<std::optional<QString>> getProfileName();

    AccessProfile &profile() { return *m_profile; }

private:
    QCoro::Task<void> saveProfile(OpenVPNConfig config, CancelToken token);
    QCoro::Task<void> initialLoad();

    Manager m_current;
    std::optional<OpenVPNConfig> m_config;
    AccessProfile *m_profile;
};

} // namespace kx
