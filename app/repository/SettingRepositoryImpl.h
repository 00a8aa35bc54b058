/*
 * Declares the settings repository over a shared CoreDataStore. Its public calls go through three
 * private helpers: fetchSetting for reads, update for writes that save, and clear for deletions
 * that do not.
 */
#pragma once

#include "app/repository/SettingRepository.h"

#include <functional>
#include <memory>

namespace kx {

// Forward declarations are enough: only shared_ptr and references to these types appear here.
class CoreDataStore;
class Setting;

/// The setting repository over the local store's entity `Setting`.
class SettingRepositoryImpl : public SettingRepository {
public:
    explicit SettingRepositoryImpl(std::shared_ptr<CoreDataStore> store);

    QCoro::Task<void> setAutoLogin(bool on) override;
    QCoro::Task<bool> getAutoLogin() override;
    QCoro::Task<void> setSaveID(bool on) override;
    QCoro::Task<bool> getSaveID() override;
    QCoro::Task<void> setShortcutConnect(QString key) override;
    QCoro::Task<std::optional<QString>> getShortcutConnect() override;
    QCoro::Task<void> deleteShortcutConnect() override;
    QCoro::Task<void> setShortcutDisconnect(QString key) override;
    QCoro::Task<std::optional<QString>> getShortcutDisconnect() override;
    QCoro::Task<void> deleteShortcutDisconnect() override;

private:
    // Resolves to nullptr when the store holds no Setting.
    QCoro::Task<std::shared_ptr<Setting>> fetchSetting();
    /// Changes the one record (made when missing) and saves.
    QCoro::Task<void> update(std::function<void(Setting &)> change);
    // Changes the record only if one exists; it neither creates nor saves one.
    QCoro::Task<void> clear(std::function<void(Setting &)> change);

    // Shared ownership: update keeps its own copy across its waits.
    std::shared_ptr<CoreDataStore> m_store;
};

} // namespace kx
