#pragma once

#include "api/client/TokenStorage.h"
#include "app/keychain/KeyringTrouble.h"
#include "app/state/PopupType.h"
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
/// The keyring is never asked on the event loop: its values are read once at start on the keychain
/// worker (loadKeychain()) and served from memory, writes run on the worker in the order they were
/// asked for, and while one is on its way getRefreshToken() answers the token being written. A keyring
/// that does not answer, or none at all, leaves the tokens in memory for the run.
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

    /// Reads the keyring into memory on the keychain worker and notes what kept it from answering.
    /// The window does not wait for it: until it has run, no refresh token is known.
    QCoro::Task<void> loadKeychain();
    /// The stored refresh token, read off the event loop after loadKeychain(). Fails with the keychain's
    /// error when the keyring does not answer.
    QCoro::Task<std::optional<QString>> loadRefreshToken();
    /// Waits until every keychain write asked for so far has landed, or the keyring is found not answering.
    QCoro::Task<void> flushKeychain();

    /// What keeps the keyring from holding the secrets across runs, as far as known now.
    KeyringTrouble keyringTrouble() const;
    /// Notes the keyring's trouble an error of a keychain request stands for.
    void noteKeychainFailure(const std::exception &error);
    /// The popup that tells the user about the keyring's trouble: once per run, at the first action
    /// the trouble affects; none after that or without trouble.
    std::optional<PopupType> takeKeyringNotice();
    /// Shows that popup through `state`'s notices when it is due.
    void tellKeyringTrouble(AppState &state);

    /// Copies the stored member type into `state`; a sub account lands on the VPN tab.
    /// A failed lookup changes nothing.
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
    bool m_keyringAbsent = false;
    bool m_keyringNoticeShown = false;
};

} // namespace kx
