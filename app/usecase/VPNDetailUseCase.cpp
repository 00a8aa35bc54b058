#include "app/usecase/VPNDetailUseCase.h"

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/keychain/KeychainWorker.h"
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
    m_extension.installSystemExtension();
    // The answer arrives on its own; the flag is read once, after a short wait.
    co_await Clock::shared().sleep(extensionAnswerWait);
    co_return m_extension.isLaunchSysex();
}

QCoro::Task<std::optional<QByteArray>> VPNDetailUseCase::prepareKey(VPNType type)
{
    if (type != VPNType::openVPN)
        co_return std::nullopt;
    auto keychain = m_keychain;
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
    const auto key = co_await prepareKey(type);
    m_vpn->connect(type, std::move(subID), std::move(service), key);
}

QCoro::Task<void> VPNDetailUseCase::reportTerminated(QString subID)
{
    co_await Clock::shared().sleep(terminateWait);
    co_await m_apiManager.requestTerminated(std::move(subID), APIVersion::v2);
}

QCoro::Task<void> VPNDetailUseCase::disconnect(QString subID)
{
    co_await m_vpnManager.disconnect();
    auto keychain = m_keychain;
    // Takes over into the keychain a token the extension renewed while the tunnel ran.
    const auto takeOver = [keychain] { keychain->getToken(); };
    co_await KeychainWorker::shared().run(takeOver);
    if (!m_vpnManager.isNeedTerminated())
        co_return;
    std::exception_ptr failure;
    try {
        co_await reportTerminated(subID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_vpnManager.setIsNeedTerminated(false);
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
    co_await m_vpnManager.disconnect();
    auto keychain = m_keychain;
    std::exception_ptr failure;
    std::optional<QByteArray> key;
    try {
        if (m_vpnManager.isNeedTerminated()) {
            co_await reportTerminated(subID);
            m_vpnManager.setIsNeedTerminated(false);
        }
        const auto work = [keychain] {
            keychain->getToken();
            keychain->deleteCryptionKey();
            keychain->deleteTokenFile();
        };
        co_await KeychainWorker::shared().run(work);
        key = co_await prepareKey(type);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_vpn->connect(type, std::move(subID), std::move(service), key);
        co_return;
    }
    if (m_vpnManager.isNeedTerminated()) {
        try {
            co_await m_apiManager.requestTerminated(subID, APIVersion::v2);
        } catch (const std::exception &error) {
            // One more try only: the session ends on the service's side in time anyway.
            qDebug() << "reconnect: the repeated session end failed:" << error.what();
        }
        m_vpnManager.setIsNeedTerminated(false);
    }
    co_await m_vpnManager.disconnect();
    std::rethrow_exception(failure);
}

} // namespace kx
