#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace kx {

class APIManager;
class SettingRepository;
class UserRepository;

/// The login screen's calls.
class LoginUseCase {
public:
    LoginUseCase(APIManager &apiManager, std::shared_ptr<UserRepository> userRepository,
        std::shared_ptr<SettingRepository> settingRepository);

    /// Logs in (the facade keeps the tokens) and saves the user with the member type
    /// of the answer. Fails with the web API's or the store's error.
    QCoro::Task<bool> login(QString id, QString password);
    /// The account's member ID; nothing when the call fails.
    QCoro::Task<std::optional<QString>> fetchMemberID();
    /// The saved login ID; the empty text when none is saved or the read fails.
    QCoro::Task<QString> fetchID();
    /// (save ID, auto login). Fails with the store's error.
    QCoro::Task<std::pair<bool, bool>> fetchSettings();
    /// Fails with the store's first error.
    QCoro::Task<void> setSettings(bool isSaveID, bool isAutoLogin);

private:
    APIManager &m_apiManager;
    std::shared_ptr<UserRepository> m_user;
    std::shared_ptr<SettingRepository> m_setting;
};

} // namespace kx
