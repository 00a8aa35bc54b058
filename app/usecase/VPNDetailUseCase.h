#pragma once

#include "api/models/service/ServiceModel.h"
#include "vpn/types/VPNType.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace kx {

class APIManager;
class ConnectVPN;
class KeyChainRepository;
class ServiceRepository;
class SystemExtensionControl;
class VPNAttemptState;
class VPNControl;

/// The VPN detail screen's actions on the VPN itself: activate the extension,
/// start a connect attempt, disconnect (telling the web API the session ended
/// when that is due) and reconnect.
///
/// Keychain work runs off the event loop; the attempt itself runs in the
/// application's shared VPNAttemptState, not in the use case: it goes on when the
/// use case goes away, and reports through "Connect_VPN_Status" and "Complete_VPN".
class VPNDetailUseCase {
public:
    /// Production wiring: the shared facade, VPN manager and attempt, a new keychain repository,
    /// the shared service repository.
    VPNDetailUseCase();
    VPNDetailUseCase(APIManager &apiManager, VPNControl &vpnManager, SystemExtensionControl &extension,
        std::shared_ptr<KeyChainRepository> keychain, VPNAttemptState &attempts,
        std::shared_ptr<ServiceRepository> service);
    /// Leaves a running attempt alone: it is the application's, not the screen's.
    ~VPNDetailUseCase();
    VPNDetailUseCase(const VPNDetailUseCase &) = delete;
    VPNDetailUseCase &operator=(const VPNDetailUseCase &) = delete;

    /// Submits the activation and reads the outcome 0.5 s later. Never fails.
    QCoro::Task<bool> activateSystemExtension();
    /// For OpenVPN: a new key in the keychain and the token file sealed with it (a sealing
    /// failure ends here); then starts the attempt, even when the use case has gone meanwhile, and returns.
    QCoro::Task<void> connect(VPNType type, QString subID, ServiceModel service);
    /// Stops both VPNs; when the session must be reported ended, waits 2 s and tells the web
    /// API. A failed report removes the token file and the key and fails with its error.
    QCoro::Task<void> disconnect(QString subID);
    /// Stops, reports the session when due, replaces key and token file, and starts anew (even when the
    /// use case has gone meanwhile: the switch is the user's, not the screen's).
    QCoro::Task<void> reconnect(VPNType type, QString subID, ServiceModel service);

    ConnectVPN &vpn() const;
    VPNAttemptState &attempts() const { return m_attempts; }
    ServiceRepository &service() const { return *m_service; }

private:
    /// The key bytes for the attempt: a new key sealed into the token file for OpenVPN, nothing for IKEv2.
    static QCoro::Task<std::optional<QByteArray>> prepareKey(
        std::shared_ptr<KeyChainRepository> keychain, VPNType type);
    static QCoro::Task<void> reportTerminated(APIManager &apiManager, QString subID);

    APIManager &m_apiManager;
    VPNControl &m_vpnManager;
    SystemExtensionControl &m_extension;
    std::shared_ptr<KeyChainRepository> m_keychain;
    VPNAttemptState &m_attempts;
    std::shared_ptr<ServiceRepository> m_service;
};

} // namespace kx
