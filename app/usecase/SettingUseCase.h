#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace kx {

class SettingRepository;
class UserRepository;

/// The login options and the in-window shortcuts, as the settings screen reads and writes them.
class SettingUseCase {
public:
    SettingUseCase(
        std::shared_ptr<UserRepository> userRepository, std::shared_ptr<SettingRepository> settingRepository);

    /// (save ID, auto login). Fails with the store's error.
    QCoro::Task<std::pair<bool, bool>> fetchSettings();
    /// Writes the options given; a failure is dropped.
    QCoro::Task<void> setSettings(std::optional<bool> isSaveID, std::optional<bool> isAutoLogin);
    /// (connect key, disconnect key). Fails with the store's error.
    QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> fetchShortcut();
    /// A key given is stored, a missing one cleared. Fails with the store's first error.
    QCoro::Task<void> setShortcut(std::optional<QString> connectKey, std::optional<QString> disconnectKey);

private:
    std::shared_ptr<UserRepository> m_user;
    std::shared_ptr<SettingRepository> m_setting;
};

/// The same option and shortcut calls for the splash screen, over the setting repository alone.
class SplashUseCase {
public:
    explicit SplashUseCase(std::shared_ptr<SettingRepository> settingRepository);

    QCoro::Task<std::pair<bool, bool>> fetchSettings();
    QCoro::Task<void> setSettings(std::optional<bool> isSaveID, std::optional<bool> isAutoLogin);
    QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> fetchShortcut();
    /// Both keys are always written. Fails with the store's first error.
    QCoro::Task<void> setShortcut(QString connectKey, QString disconnectKey);

private:
    std::shared_ptr<SettingRepository> m_setting;
};

} // namespace kx
