#include "app/usecase/VPNDetailUseCase.h"

#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/keychain/KeyringTrouble.h"
#include "app/keychain/TokenFileFolder.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/state/VPNAttemptState.h"
#include "app/usecase/SystemExtensionControl.h"
#include "app/utility/AppLog.h"
#include "platform/async/Attempt.h"
#include "platform/async/Clock.h"
#include "platform/keychain/KeychainWorker.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/crypto/CryptionManager.h"
#include "vpn/manager/VPNManager.h"

#include <QDebug>

namespace kx {

namespace {

constexpr auto extensionAnswerWait = std::chrono::milliseconds(500);
constexpr auto terminateWait = std::chrono::seconds(2);

} // namespace

VPNDetailUseCase::VPNDetailUseCase()
    : VPNDetailUseCase(APIManager::shared(), VPNManager::shared(), SystemExtensionControl::shared(),
        std::make_shared<KeyChainRepositoryImpl>(), VPNAttemptState::shared(), AppManager::shared().serviceRepository())
{ }

VPNDetailUseCase::VPNDetailUseCase(APIManager &apiManager, VPNControl &vpnManager, SystemExtensionControl &extension,
    std::shared_ptr<KeyChainRepository> keychain, VPNAttemptState &attempts, std::shared_ptr<ServiceRepository> service)
    : m_apiManager(apiManager)
    , m_vpnManager(vpnManager)
    , m_extension(extension)
    , m_keychain(std::move(keychain))
    , m_attempts(attempts)
    , m_service(std::move(service))
{ }

VPNDetailUseCase::~VPNDetailUseCase() = default;

ConnectVPN &VPNDetailUseCase::vpn() const
{
    return m_attempts.vpn();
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
        // Without a token in the file the extension cannot renew its session: the connect would only
        // fail later with a message that says nothing of why.
        if (!keychain->getToken())
            throw PlatformError(keychain::KeychainErrorDomain,
                keychain::statusNumber(keychain::KeychainStatus::ItemNotFound),
                QStringLiteral("no refresh token for the tunnel's token file"));
        return CryptionManager::keyToData(key);
    };
    co_return co_await keychain::KeychainWorker::shared().run(work);
}

// Only locals after the first wait: the use case may go with its screen meanwhile, the attempt's owner
// lives as long as the process.
QCoro::Task<void> VPNDetailUseCase::connect(VPNType type, QString subID, ServiceModel service)
{
    VPNAttemptState &attempts = m_attempts;
    // A logout or quit meanwhile drops the start.
    const quint64 era = attempts.era();
    const auto key = co_await prepareKey(m_keychain, type);
    attempts.startInEra(era, type, std::move(subID), std::move(service), key);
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
    const std::function<void()> takeOver = [keychain] { keychain->getToken(); };
    co_await runSparingKeyring(takeOver, "taking over the renewed token");
    if (!vpnManager.isNeedTerminated())
        co_return;
    const auto reported = co_await attempt(reportTerminated(apiManager, subID));
    if (reported) {
        vpnManager.setIsNeedTerminated(false);
        co_return;
    }
    const std::function<void()> cleanUp = [keychain] {
        keychain->getToken();
        keychain->deleteTokenFile();
        keychain->deleteCryptionKey();
    };
    co_await runSparingKeyring(cleanUp, "dropping the token file and its key");
    std::rethrow_exception(reported.error());
}

QCoro::Task<void> VPNDetailUseCase::reconnect(VPNType type, QString subID, ServiceModel service)
{
    VPNAttemptState &attempts = m_attempts;
    const quint64 era = attempts.era();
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
        co_await keychain::KeychainWorker::shared().run(dropOld);
        key = co_await prepareKey(keychain, type);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        attempts.startInEra(era, type, std::move(subID), std::move(service), key);
        co_return;
    }
    // A logout or quit took over meanwhile (the key work may fail on its emptied keychain): the switch ends
    // with it, and its failure is no one's to show.
    if (attempts.era() != era)
        co_return;
    if (vpnManager.isNeedTerminated()) {
        try {
            co_await apiManager.requestTerminated(subID, APIVersion::v2);
        } catch (const std::exception &error) {
            // One more try only: the session ends on the service's side in time anyway.
            qCDebug(lcAppUsecase) << "reconnect: the repeated session end failed:" << error.what();
        }
        vpnManager.setIsNeedTerminated(false);
    }
    co_await vpnManager.disconnect();
    std::rethrow_exception(failure);
}

} // namespace kx
