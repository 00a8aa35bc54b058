#include "app/usecase/AccountUseCase.h"

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepository.h"
#include "app/keychain/KeychainWorker.h"
#include "app/repository/SettingRepository.h"
#include "app/repository/UserRepository.h"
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
    co_await m_vpnManager.disconnect();
    const auto work = [keychain] {
        // The read takes over a token the extension renewed, so nothing newer is left behind.
        keychain->getToken();
        keychain->deleteToken();
    };
    co_await KeychainWorker::shared().run(work);
    apiManager.setAccessToken(std::nullopt);
    apiManager.setRefreshToken(std::nullopt);
    try {
        if (!co_await settings->getSaveID())
            co_await users->deleteUser();
    } catch (const std::exception &error) {
        // The user is logged out already; a saved ID left behind is only shown on the login form.
        qDebug() << "logout: the saved user could not be dropped:" << error.what();
    }
}

QCoro::Task<std::pair<QString, bool>> AccountUseCase::resolveMemberType()
{
    const auto type = co_await m_userRepository->getUserMemberType();
    if (!type || type->isEmpty())
        co_return std::make_pair(subMemberType, true);
    co_return std::make_pair(*type, *type == subMemberType);
}

} // namespace kx
