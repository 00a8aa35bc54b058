#include "app/usecase/AccountUseCase.h"

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepository.h"
#include "app/repository/SettingRepository.h"
#include "app/repository/UserRepository.h"
#include "app/state/VPNAttemptState.h"
#include "app/utility/AppLog.h"
#include "platform/keychain/KeychainWorker.h"
#include "vpn/connect/VPNControl.h"

#include <QDebug>

namespace kx {

AccountUseCase::AccountUseCase(APIManager &apiManager, VPNControl &vpnManager,
    std::shared_ptr<UserRepository> userRepository, std::shared_ptr<SettingRepository> settingRepository,
    std::shared_ptr<KeyChainRepository> keychainRepository)
    : m_apiManager(apiManager)
    , m_vpnManager(vpnManager)
    , m_userRepository(std::move(userRepository))
    , m_settingRepository(std::move(settingRepository))
    , m_keychainRepository(std::move(keychainRepository))
{ }

QCoro::Task<void> AccountUseCase::logout()
{
    // Only locals after the first wait, as every use case.
    APIManager &apiManager = m_apiManager;
    auto keychain = m_keychainRepository;
    auto settings = m_settingRepository;
    auto users = m_userRepository;
    // The user left: an attempt of theirs still running is no failure to show, least of all over the login
    // screen. It goes quietly first, so that nothing it would still do outlasts the disconnect below.
    if (VPNAttemptState *attempts = VPNAttemptState::existing())
        attempts->abandon();
    try {
        co_await m_vpnManager.disconnect();
    } catch (const std::exception &error) {
        // The user leaves all the same; the VPN control keeps the VPN the host may still have.
        qCWarning(lcAppUsecase) << "logout: the VPN could not be stopped:" << error.what();
    }
    const auto work = [keychain] {
        // The read takes over a token the extension renewed, so nothing newer is left behind.
        keychain->getToken();
        keychain->deleteToken();
    };
    try {
        co_await keychain::KeychainWorker::shared().run(work);
    } catch (const std::exception &error) {
        // A keyring that does not answer keeps its item; this run forgets the token all the same.
        qCDebug(lcAppUsecase) << "logout: the keyring item was not deleted:" << error.what();
        keychain->rememberToken(std::nullopt);
    }
    apiManager.setAccessToken(std::nullopt);
    apiManager.setRefreshToken(std::nullopt);
    try {
        if (!co_await settings->getSaveID())
            co_await users->deleteUser();
    } catch (const std::exception &error) {
        // The user is logged out already; a saved ID left behind is only shown on the login form.
        qCDebug(lcAppUsecase) << "logout: the saved user could not be dropped:" << error.what();
    }
}

QCoro::Task<MemberType> AccountUseCase::resolveMemberType()
{
    const auto type = co_await m_userRepository->getUserMemberType();
    if (!type || type->isEmpty())
        co_return MemberType::sub;
    co_return memberTypeFromSpelling(*type);
}

} // namespace kx
