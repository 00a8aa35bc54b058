#include "app/usecase/VPNDetailUseCase.h"

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/keychain/KeychainWorker.h"
#include "app/keychain/TokenFileFolder.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/usecase/SystemExtensionControl.h"
#include "platform/async/Clock.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/crypto/CryptionManager.h"
#include "vpn/manager/VPNManager.h"

#include <QDebug>
#include <QTimer>

namespace kx {

namespace {

constexpr auto extensionAnswerWait = std::chrono::milliseconds(500);
constexpr auto terminateWait = std::chrono::seconds(2);

} // namespace

VPNDetailUseCase::VPNDetailUseCase()
    : VPNDetailUseCase(APIManager::shared(), VPNManager::shared(), SystemExtensionControl::shared(),
        std::make_shared<KeyChainRepositoryImpl>(), std::make_unique<ConnectVPN>(),
        AppManager::shared().serviceRepository())
{ }

VPNDetailUseCase::VPNDetailUseCase(APIManager &apiManager, VPNControl &vpnManager, SystemExtensionControl &extension,
    std::shared_ptr<KeyChainRepository> keychain, std::unique_ptr<ConnectVPN> vpn,
    std::shared_ptr<ServiceRepository> service)
    : m_apiManager(apiManager)
    , m_vpnManager(vpnManager)
    , m_extension(extension)
    , m_keychain(std::move(keychain))
    , m_vpn(std::move(vpn))
    , m_service(std::move(service))
{ }

VPNDetailUseCase::~VPNDetailUseCase()
{
    if (!m_vpn)
        return;
    m_vpn->cancel();
    if (!m_vpn->isRunning())
        return;
    // A cancelled attempt still winds down on the object's fields: free it only once it has.
    ConnectVPN *retired = m_vpn.release();
    auto *poll = new QTimer(retired);
    QObject::connect(poll, &QTimer::timeout, retired, [retired] {
        if (!retired->isRunning())
            retired->deleteLater();
    });
    poll->start(50);
}

QCoro::Task<bool> VPNDetailUseCase::activateSystemExtension()
{
    SystemExtensionControl &extension = m_extension;
    extension.installSystemExtension();
    // The answer arrives on its own; the flag is read once, after a short wait.
    co_await Clock::shared().sleep(extensionAnswerWait);
    co_return extension.isLaunchSysex();
}

QCoro::Task<std::optional<QByteArray>> VPNDetailUseCase::prepareKey(
    std::shared_ptr<KeyChainRepository> keychain, VPNType type)
{
    if (type != VPNType::openVPN)
        co_return std::nullopt;
    // The caller's shared folder is the tunnel host's to make; the keychain work below writes into it.
    co_await prepareTokenFileFolder();
    const auto work = [keychain] {
        const SymmetricKey key = CryptionManager::generateKey();
        keychain->setCryptionKey(key);
        // A sealing failure ends the connect here, with the new key already stored.
        keychain->setTokenFile();
        return CryptionManager::keyToData(key);
    };
    co_return co_await KeychainWorker::shared().run(work);
}

QCoro::Task<void> VPNDetailUseCase::connect(VPNType type, QString subID, ServiceModel service)
{
    const std::weak_ptr<int> alive = m_lifetime;
    const auto key = co_await prepareKey(m_keychain, type);
    // The screen may have gone meanwhile: then no attempt is started.
    if (alive.expired())
        co_return;
    m_vpn->connect(type, std::move(subID), std::move(service), key);
}

QCoro::Task<void> VPNDetailUseCase::reportTerminated(APIManager &apiManager, QString subID)
{
    co_await Clock::shared().sleep(terminateWait);
    co_await apiManager.requestTerminated(std::move(subID), APIVersion::v2);
}

// Only locals are used after the first wait: the screen may drop the use case meanwhile, while
// the VPN manager and the facade live as long as the process.
QCoro::Task<void> VPNDetailUseCase::disconnect(QString subID)
{
    VPNControl &vpnManager = m_vpnManager;
    APIManager &apiManager = m_apiManager;
    auto keychain = m_keychain;
    co_await vpnManager.disconnect();
    // Takes over into the keychain a token the extension renewed while the tunnel ran.
    const auto takeOver = [keychain] { keychain->getToken(); };
    co_await KeychainWorker::shared().run(takeOver);
    if (!vpnManager.isNeedTerminated())
        co_return;
    std::exception_ptr failure;
    try {
        co_await reportTerminated(apiManager, subID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        vpnManager.setIsNeedTerminated(false);
        co_return;
    }
    const auto cleanUp = [keychain] {
        keychain->getToken();
        keychain->deleteTokenFile();
        keychain->deleteCryptionKey();
    };
    co_await KeychainWorker::shared().run(cleanUp);
    std::rethrow_exception(failure);
}

QCoro::Task<void> VPNDetailUseCase::reconnect(VPNType type, QString subID, ServiceModel service)
{
    const std::weak_ptr<int> alive = m_lifetime;
    VPNControl &vpnManager = m_vpnManager;
    APIManager &apiManager = m_apiManager;
    auto keychain = m_keychain;
    co_await vpnManager.disconnect();
    std::exception_ptr failure;
    std::optional<QByteArray> key;
    try {
        if (vpnManager.isNeedTerminated()) {
            co_await reportTerminated(apiManager, subID);
            vpnManager.setIsNeedTerminated(false);
        }
        const auto dropOld = [keychain] {
            keychain->getToken();
            keychain->deleteCryptionKey();
            keychain->deleteTokenFile();
        };
        co_await KeychainWorker::shared().run(dropOld);
        key = co_await prepareKey(keychain, type);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (!alive.expired())
            m_vpn->connect(type, std::move(subID), std::move(service), key);
        co_return;
    }
    if (vpnManager.isNeedTerminated()) {
        try {
            co_await apiManager.requestTerminated(subID, APIVersion::v2);
        } catch (const std::exception &error) {
            // One more try only: the session ends on the service's side in time anyway.
            qDebug() << "reconnect: the repeated session end failed:" << error.what();
        }
        vpnManager.setIsNeedTerminated(false);
    }
    co_await vpnManager.disconnect();
    std::rethrow_exception(failure);
}

} // namespace kx
