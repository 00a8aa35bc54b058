#pragma once

#include "api/client/TokenStorage.h"
#include "app/store/PersistentContainer.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace kx {

class APIManager;
class AccountUseCase;
class AppState;
class KeyChainRepository;
class ServiceRepository;
class SettingRepository;
class UserRepository;
class VPNControl;

/// The application's holder of the login state: the web-API client's token
/// storage (access token in memory, refresh token through the keychain
/// repository), the repositories over one shared local store, and the account
/// use case.
///
/// Keychain writes run off the event loop, in the order they were asked for; while
/// one is on its way, getRefreshToken() answers the token being written.
class AppManager : public QObject, public TokenStorage {
    Q_OBJECT
public:
    static AppManager &shared();

    AppManager(PersistentContainer container, std::shared_ptr<KeyChainRepository> keychainRepository,
        APIManager &apiManager, VPNControl &vpnManager, QObject *parent = nullptr);
    ~AppManager() override;

    // TokenStorage
    /// No token (or the empty text) changes nothing: deleting is the logout's business.
    void saveRefreshToken(std::optional<QString> refresh) override;
    void saveAccessToken(std::optional<QString> access) override;
    std::optional<QString> getRefreshToken() override;
    std::optional<QString> getAccessToken() override;

    /// The stored refresh token, read off the event loop (the start-up read).
    QCoro::Task<std::optional<QString>> loadRefreshToken();
    /// Waits until every keychain write asked for so far has landed.
    QCoro::Task<void> flushKeychain();

    /// Copies the stored member type into the state; a sub account lands on the VPN tab.
    /// A failed lookup changes nothing.
    QCoro::Task<void> updateMemberType();
    QCoro::Task<void> updateMemberType(AppState &state);

    const std::shared_ptr<UserRepository> &userRepository() const { return m_userRepository; }
    const std::shared_ptr<SettingRepository> &settingRepository() const { return m_settingRepository; }
    const std::shared_ptr<ServiceRepository> &serviceRepository() const { return m_serviceRepository; }
    const std::shared_ptr<KeyChainRepository> &keychainRepository() const { return m_keychainRepository; }
    AccountUseCase &accountUseCase() const { return *m_accountUseCase; }

private:
    struct PendingRefresh;

    std::shared_ptr<KeyChainRepository> m_keychainRepository;
    std::shared_ptr<UserRepository> m_userRepository;
    std::shared_ptr<SettingRepository> m_settingRepository;
    std::shared_ptr<ServiceRepository> m_serviceRepository;
    std::unique_ptr<AccountUseCase> m_accountUseCase;

    mutable std::mutex m_mutex;
    std::optional<QString> m_accessToken;
    std::shared_ptr<PendingRefresh> m_pending;
};

} // namespace kx
