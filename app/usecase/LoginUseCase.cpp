/*
 * Wraps the login screen's calls over the web API facade and the user and setting repositories.
 * login asks the facade to log in, then saves the ID with the member type from the answer.
 * fetchMemberID and fetchID log their failures and return nothing or the empty text, while the
 * settings calls pass store errors on. Each coroutine copies the repository pointer it needs into
 * a local before its first wait, so the repository stays alive even if the use case is destroyed
 * meanwhile.
 */
#include "app/usecase/LoginUseCase.h"

#include "api/facade/APIManager.h"
#include "api/models/login/AccountModel.h"
#include "app/repository/SettingRepository.h"
#include "app/repository/UserRepository.h"
#include "app/utility/AppLog.h"

#include <QDebug>

namespace kx {

LoginUseCase::LoginUseCase(APIManager &apiManager, std::shared_ptr<UserRepository> userRepository,
    std::shared_ptr<SettingRepository> settingRepository)
    : m_apiManager(apiManager)
    , m_user(std::move(userRepository))
    , m_setting(std::move(settingRepository))
{ }

QCoro::Task<bool> LoginUseCase::login(QString id, QString password)
{
    // Only locals after the first wait: the screen may drop this use case meanwhile.
    auto user = m_user;
    // If the login call fails, its error propagates and the user is not saved.
    const QString memberType = co_await m_apiManager.requestLogin(id, std::move(password));
    co_await user->setUserInfo(id, memberType);
    co_return true;
}

QCoro::Task<std::optional<QString>> LoginUseCase::fetchMemberID()
{
    try {
        const AccountModel account = co_await m_apiManager.requestAccountInfo(APIVersion::v1);
        co_return account.memberID;
    } catch (const std::exception &error) {
        qCDebug(lcAppUsecase) << "account lookup failed:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<QString> LoginUseCase::fetchID()
{
    auto user = m_user;
    try {
        // value_or turns a missing saved ID into the empty text, the same result a read failure
        // gives below.
        co_return (co_await user->getUserID()).value_or(QString());
    } catch (const std::exception &error) {
        qCDebug(lcAppUsecase) << "saved ID unreadable:" << error.what();
        co_return QString();
    }
}

QCoro::Task<std::pair<bool, bool>> LoginUseCase::fetchSettings()
{
    auto setting = m_setting;
    const bool saveID = co_await setting->getSaveID();
    const bool autoLogin = co_await setting->getAutoLogin();
    co_return std::make_pair(saveID, autoLogin);
}

QCoro::Task<void> LoginUseCase::setSettings(bool isSaveID, bool isAutoLogin)
{
    auto setting = m_setting;
    // If saving the first option fails, the error skips the second write.
    co_await setting->setSaveID(isSaveID);
    co_await setting->setAutoLogin(isAutoLogin);
}

} // namespace kx
