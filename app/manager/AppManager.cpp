#include "app/manager/AppManager.h"

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/repository/ServiceRepositoryImpl.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "app/store/CoreDataStore.h"
#include "app/usecase/AccountUseCase.h"
#include "app/utility/AppLog.h"
#include "app/utility/AppNotification.h"
#include "platform/keychain/KeychainWorker.h"
#include "vpn/manager/VPNManager.h"

#include <QDebug>
#include <QPointer>

namespace kx {

using keychain::KeychainWorker;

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
    if (!refresh || refresh->isEmpty()) {
        // A token held for a keyring that stopped answering would never land: the session it belongs
        // to ends here too.
        if (KeychainWorker::shared().isNotAnswering()) {
            std::lock_guard lock(m_pending->mutex);
            m_pending->token.reset();
            m_pending->writes = 0;
        }
        return;
    }
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->token = refresh;
        ++m_pending->writes;
    }
    const bool queued
        = KeychainWorker::shared().submit([pending = m_pending, keychain = m_keychainRepository, token = *refresh] {
              keychain->setToken(token);
              std::lock_guard lock(pending->mutex);
              if (pending->writes > 0 && --pending->writes == 0)
                  pending->token.reset();
          });
    if (queued)
        return;
    // The keyring does not answer: the token lives in memory for this run.
    m_keychainRepository->rememberToken(refresh);
    std::lock_guard lock(m_pending->mutex);
    if (m_pending->writes > 0 && --m_pending->writes == 0)
        m_pending->token.reset();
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
        if (m_pending->token && !KeychainWorker::shared().isNotAnswering())
            return m_pending->token;
        if (m_pending->token) {
            // Its write was queued before the keyring stopped answering and will never run: memory holds
            // the token for the rest of the run.
            m_keychainRepository->rememberToken(m_pending->token);
            m_pending->token.reset();
            m_pending->writes = 0;
        }
    }
    // Before the start-up read has landed nothing is known: the keyring is never waited for here.
    if (!m_keychainRepository->isLoaded())
        return std::nullopt;
    return m_keychainRepository->getToken();
}

std::optional<QString> AppManager::getAccessToken()
{
    std::lock_guard lock(m_mutex);
    return m_accessToken;
}

QCoro::Task<void> AppManager::loadKeychain()
{
    QPointer<AppManager> self(this);
    auto keychain = m_keychainRepository;
    const auto work = [keychain] { return keychain->load(); };
    keychain::KeychainStatus status = keychain::KeychainStatus::Success;
    try {
        status = co_await KeychainWorker::shared().run(work);
    } catch (const std::exception &error) {
        qCWarning(lcAppManager) << "the keyring was not read:" << error.what();
        // Said at once: the keyring is stuck, and every action that needs it will be refused.
        if (self && keyringTroubleOf(error) == KeyringTrouble::notAnswering) {
            if (const auto notice = self->takeKeyringNotice())
                AppNotification::postNotice(*notice);
        }
        co_return;
    }
    if (self && status == keychain::KeychainStatus::ServiceUnavailable) {
        qCWarning(lcAppManager) << "no keyring (Secret Service) on the session bus: nothing is kept across runs";
        self->m_keyringAbsent = true;
    }
}

KeyringTrouble AppManager::keyringTrouble() const
{
    if (KeychainWorker::shared().isNotAnswering())
        return KeyringTrouble::notAnswering;
    return m_keyringAbsent ? KeyringTrouble::absent : KeyringTrouble::none;
}

void AppManager::noteKeychainFailure(const std::exception &error)
{
    if (keyringTroubleOf(error) == KeyringTrouble::absent)
        m_keyringAbsent = true;
}

std::optional<PopupType> AppManager::takeKeyringNotice()
{
    const KeyringTrouble trouble = keyringTrouble();
    if (trouble == KeyringTrouble::none || m_keyringNoticeShown)
        return std::nullopt;
    m_keyringNoticeShown = true;
    return keyringPopup(trouble);
}

void AppManager::tellKeyringTrouble(AppState &state)
{
    if (const auto notice = takeKeyringNotice())
        state.showNotice(*notice);
}

QCoro::Task<std::optional<QString>> AppManager::loadRefreshToken()
{
    auto keychain = m_keychainRepository;
    const auto work = [keychain] { return keychain->getToken(); };
    co_return co_await KeychainWorker::shared().run(work);
}

QCoro::Task<void> AppManager::flushKeychain()
{
    // The worker runs calls in order: this one ends after every write asked for before it. A keyring
    // that does not answer takes no write at all: there is nothing to wait for then.
    const auto work = [] {};
    try {
        co_await KeychainWorker::shared().run(work);
    } catch (const std::exception &error) {
        if (keyringTroubleOf(error) != KeyringTrouble::notAnswering)
            throw;
    }
}

QCoro::Task<void> AppManager::updateMemberType(AppState &state)
{
    QPointer<AppState> target(&state);
    MemberType member = MemberType::unknown;
    try {
        member = co_await m_accountUseCase->resolveMemberType();
    } catch (const std::exception &error) {
        qCDebug(lcAppManager) << "member type lookup failed:" << error.what();
        co_return;
    }
    if (!target)
        co_return;
    target->setUserMemberType(member);
    if (member == MemberType::sub)
        target->setCurrentTab(Tab::vpn);
}

} // namespace kx
