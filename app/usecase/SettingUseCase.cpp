/*
 * Implements the settings and splash screens' reads and writes of the login options and the
 * connect and disconnect shortcuts, both over a setting repository. The helpers in the unnamed
 * namespace take the repository pointer by value, so each coroutine keeps it alive across its
 * waits. The two classes differ only in how shortcuts are written. Option writes log and swallow
 * store failures, while reads and shortcut writes pass them on.
 */
#include "app/usecase/SettingUseCase.h"

#include "app/repository/SettingRepository.h"
#include "app/repository/UserRepository.h"
#include "app/utility/AppLog.h"

#include <QDebug>

namespace kx {

namespace {

QCoro::Task<std::pair<bool, bool>> readSettings(std::shared_ptr<SettingRepository> setting)
{
    const bool saveID = co_await setting->getSaveID();
    const bool autoLogin = co_await setting->getAutoLogin();
    co_return std::make_pair(saveID, autoLogin);
}

// Only the options given are written: (true, nullopt) stores save-ID and leaves auto login as it
// was. A failure on the first write skips the second.
QCoro::Task<void> writeSettings(
    std::shared_ptr<SettingRepository> setting, std::optional<bool> isSaveID, std::optional<bool> isAutoLogin)
{
    try {
        if (isSaveID)
            co_await setting->setSaveID(*isSaveID);
        if (isAutoLogin)
            co_await setting->setAutoLogin(*isAutoLogin);
    } catch (const std::exception &error) {
        // The screens show the options as the user set them; the next start reads what was kept.
        qCDebug(lcAppUsecase) << "options not saved:" << error.what();
    }
}

QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> readShortcuts(
    std::shared_ptr<SettingRepository> setting)
{
    // Each key comes back as an optional; the reads run in order, and a failure of either fails
    // the pair.
    auto connect = co_await setting->getShortcutConnect();
    auto disconnect = co_await setting->getShortcutDisconnect();
    co_return std::make_pair(std::move(connect), std::move(disconnect));
}

} // namespace

SettingUseCase::SettingUseCase(
    std::shared_ptr<UserRepository> userRepository, std::shared_ptr<SettingRepository> settingRepository)
    : m_user(std::move(userRepository))
    , m_setting(std::move(settingRepository))
{ }

QCoro::Task<std::pair<bool, bool>> SettingUseCase::fetchSettings()
{
    co_return co_await readSettings(m_setting);
}

QCoro::Task<void> SettingUseCase::setSettings(std::optional<bool> isSaveID, std::optional<bool> isAutoLogin)
{
    co_await writeSettings(m_setting, isSaveID, isAutoLogin);
}

QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> SettingUseCase::fetchShortcut()
{
    co_return co_await readShortcuts(m_setting);
}

QCoro::Task<void> SettingUseCase::setShortcut(std::optional<QString> connectKey, std::optional<QString> disconnectKey)
{
    // An absent key deletes the stored shortcut, so (nullopt, "d") clears connect and sets
    // disconnect to "d". A failure on the connect step stops before the disconnect step.
    auto setting = m_setting;
    if (connectKey)
        co_await setting->setShortcutConnect(*connectKey);
    else
        co_await setting->deleteShortcutConnect();
    if (disconnectKey)
        co_await setting->setShortcutDisconnect(*disconnectKey);
    else
        co_await setting->deleteShortcutDisconnect();
}

SplashUseCase::SplashUseCase(std::shared_ptr<SettingRepository> settingRepository)
    : m_setting(std::move(settingRepository))
{ }

QCoro::Task<std::pair<bool, bool>> SplashUseCase::fetchSettings()
{
    co_return co_await readSettings(m_setting);
}

QCoro::Task<void> SplashUseCase::setSettings(std::optional<bool> isSaveID, std::optional<bool> isAutoLogin)
{
    co_await writeSettings(m_setting, isSaveID, isAutoLogin);
}

QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> SplashUseCase::fetchShortcut()
{
    co_return co_await readShortcuts(m_setting);
}

// Both keys are written as given; there is no path that clears one.
QCoro::Task<void> SplashUseCase::setShortcut(QString connectKey, QString disconnectKey)
{
    auto setting = m_setting;
    co_await setting->setShortcutConnect(std::move(connectKey));
    co_await setting->setShortcutDisconnect(std::move(disconnectKey));
}

} // namespace kx
