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
class VPNControl;

/// The VPN detail screen's actions on the VPN itself: activate the extension,
/// start a connect attempt, disconnect (telling the web API the session ended
/// when that is due) and reconnect. Each use case drives its own ConnectVPN.
///
/// Keychain work runs off the event loop; the attempt itself runs on in
/// ConnectVPN and reports through "Connect_VPN_Status" and "Complete_VPN".
class VPNDetailUseCase {
public:
    /// Production wiring: the shared facade and VPN manager, a new keychain repository and
    /// ConnectVPN, the shared service repository.
    VPNDetailUseCase();
    VPNDetailUseCase(APIManager &apiManager, VPNControl &vpnManager, SystemExtensionControl &extension,
        std::shared_ptr<KeyChainRepository> keychain, std::unique_ptr<ConnectVPN> vpn,
        std::shared_ptr<ServiceRepository> service);
    /// Cancels a running attempt; the attempt's object is freed once it has wound down.
    ~VPNDetailUseCase();
    VPNDetailUseCase(const VPNDetailUseCase &) = delete;
    VPNDetailUseCase &operator=(const VPNDetailUseCase &) = delete;

    /// Submits the activation and reads the outcome 0.5 s later. Never fails.
    QCoro::Task<bool> activateSystemExtension();
    /// For OpenVPN: a new key in the keychain and the token file sealed with it (a sealing
    /// failure ends here); then starts the attempt and returns.
    QCoro::Task<void> connect(VPNType type, QString subID, ServiceModel service);
    /// Stops both VPNs; when the session must be reported ended, waits 2 s and tells the web
    /// API. A failed report removes the token file and the key and fails with its error.
    QCoro::Task<void> disconnect(QString subID);
    /// Stops, reports the session when due, replaces key and token file, and starts anew.
    QCoro::Task<void> reconnect(VPNType type, QString subID, ServiceModel service);

    ConnectVPN &vpn() const { return *m_vpn; }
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
    std::unique_ptr<ConnectVPN> m_vpn;
    std::shared_ptr<ServiceRepository> m_service;
    /// Expires with the use case: an operation that resumes after it is gone starts nothing.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace kx
