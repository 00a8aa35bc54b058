#include "app/manager/AppManager.h"

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/keychain/KeychainWorker.h"
#include "app/repository/ServiceRepositoryImpl.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "app/store/CoreDataStore.h"
#include "app/usecase/AccountUseCase.h"
#include "vpn/manager/VPNManager.h"

#include <QDebug>

namespace kx {

/// The refresh token on its way into the keychain, shared with the worker's calls.
struct AppManager::PendingRefresh {
    std::mutex mutex;
    std::optional<QString> token;
    int writes = 0;
};

AppManager &AppManager::shared()
{
    static AppManager *manager = new AppManager(PersistentContainer::named(QStringLiteral("UserInfo")),
        std::make_shared<KeyChainRepositoryImpl>(), APIManager::shared(), VPNManager::shared());
    return *manager;
}

AppManager::AppManager(PersistentContainer container, std::shared_ptr<KeyChainRepository> keychainRepository,
    APIManager &apiManager, VPNControl &vpnManager, QObject *parent)
    : QObject(parent)
    , m_keychainRepository(std::move(keychainRepository))
    , m_pending(std::make_shared<PendingRefresh>())
{
    auto store = std::make_shared<CoreDataStore>(std::move(container), false);
    m_userRepository = std::make_shared<UserRepositoryImpl>(store);
    m_settingRepository = std::make_shared<SettingRepositoryImpl>(store);
    m_serviceRepository = std::make_shared<ServiceRepositoryImpl>(store);
    m_accountUseCase = std::make_unique<AccountUseCase>(
        apiManager, vpnManager, m_userRepository, m_settingRepository, m_keychainRepository);
}

AppManager::~AppManager() = default;

void AppManager::saveRefreshToken(std::optional<QString> refresh)
{
    if (!refresh || refresh->isEmpty())
        return;
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->token = refresh;
        ++m_pending->writes;
    }
    KeychainWorker::shared().post([pending = m_pending, keychain = m_keychainRepository, token = *refresh] {
        keychain->setToken(token);
        std::lock_guard lock(pending->mutex);
        if (--pending->writes == 0)
            pending->token.reset();
    });
}

void AppManager::saveAccessToken(std::optional<QString> access)
{
    std::lock_guard lock(m_mutex);
    m_accessToken = std::move(access);
}

std::optional<QString> AppManager::getRefreshToken()
{
    {
        std::lock_guard lock(m_pending->mutex);
        if (m_pending->token)
            return m_pending->token;
    }
    return m_keychainRepository->getToken();
}

std::optional<QString> AppManager::getAccessToken()
{
    std::lock_guard lock(m_mutex);
    return m_accessToken;
}

QCoro::Task<std::optional<QString>> AppManager::loadRefreshToken()
{
    auto keychain = m_keychainRepository;
    const auto work = [keychain] { return keychain->getToken(); };
    co_return co_await KeychainWorker::shared().run(work);
}

QCoro::Task<void> AppManager::flushKeychain()
{
    // The worker runs calls in order: this one ends after every write asked for before it.
    const auto work = [] {};
    co_await KeychainWorker::shared().run(work);
}

QCoro::Task<void> AppManager::updateMemberType()
{
    co_await updateMemberType(AppState::shared());
}

QCoro::Task<void> AppManager::updateMemberType(AppState &state)
{
    QPointer<AppState> target(&state);
    std::pair<QString, bool> member;
    try {
        member = co_await m_accountUseCase->resolveMemberType();
    } catch (const std::exception &error) {
        qDebug() << "member type lookup failed:" << error.what();
        co_return;
    }
    if (!target)
        co_return;
    target->setUserMemberType(member.first);
    if (member.second)
        target->setCurrentTab(Tab::vpn);
}

} // namespace kx
