#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kx {

/// The user's options in the local store (one record). Flags read as false and
/// shortcuts as nothing while unset. Every operation fails with the store's error.
class SettingRepository {
public:
    virtual ~SettingRepository() = default;

    virtual QCoro::Task<void> setAutoLogin(bool on) = 0;
    virtual QCoro::Task<bool> getAutoLogin() = 0;
    virtual QCoro::Task<void> setSaveID(bool on) = 0;
    virtual QCoro::Task<bool> getSaveID() = 0;
    virtual QCoro::Task<void> setShortcutConnect(QString key) = 0;
    virtual QCoro::Task<std::optional<QString>> getShortcutConnect() = 0;
    /// Clears the shortcut without saving: the next save through the same store carries it.
    virtual QCoro::Task<void> deleteShortcutConnect() = 0;
    virtual QCoro::Task<void> setShortcutDisconnect(QString key) = 0;
    virtual QCoro::Task<std::optional<QString>> getShortcutDisconnect() = 0;
    /// Clears the shortcut without saving, as deleteShortcutConnect().
    virtual QCoro::Task<void> deleteShortcutDisconnect() = 0;
};

} // namespace kx
