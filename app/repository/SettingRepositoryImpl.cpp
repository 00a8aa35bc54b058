#include "app/repository/SettingRepositoryImpl.h"

#include "app/store/CoreDataStore.h"
#include "app/store/Entities.h"

namespace kx {

SettingRepositoryImpl::SettingRepositoryImpl(std::shared_ptr<CoreDataStore> store)
    : m_store(std::move(store))
{ }

QCoro::Task<std::shared_ptr<Setting>> SettingRepositoryImpl::fetchSetting()
{
    std::vector<SortDescriptor> sort { SortDescriptor { .key = QStringLiteral("saveID"), .ascending = true } };
    const auto settings = co_await m_store->fetch<Setting>(CoreDataStore::Predicate(), std::move(sort));
    co_return settings.empty() ? nullptr : settings.front();
}

QCoro::Task<void> SettingRepositoryImpl::update(std::function<void(Setting &)> change)
{
    auto setting = co_await fetchSetting();
    if (!setting)
        setting = m_store->createEntity<Setting>();
    change(*setting);
    co_await m_store->save();
}

QCoro::Task<void> SettingRepositoryImpl::clear(std::function<void(Setting &)> change)
{
    if (auto setting = co_await fetchSetting())
        change(*setting);
}

QCoro::Task<void> SettingRepositoryImpl::setAutoLogin(bool on)
{
    co_await update([on](Setting &s) { s.setAutoLogin(on); });
}

QCoro::Task<bool> SettingRepositoryImpl::getAutoLogin()
{
    const auto setting = co_await fetchSetting();
    co_return setting && setting->autoLogin();
}

QCoro::Task<void> SettingRepositoryImpl::setSaveID(bool on)
{
    co_await update([on](Setting &s) { s.setSaveID(on); });
}

QCoro::Task<bool> SettingRepositoryImpl::getSaveID()
{
    const auto setting = co_await fetchSetting();
    co_return setting && setting->saveID();
}

QCoro::Task<void> SettingRepositoryImpl::setShortcutConnect(QString key)
{
    co_await update([key](Setting &s) { s.setShortcutConnect(key); });
}

QCoro::Task<std::optional<QString>> SettingRepositoryImpl::getShortcutConnect()
{
    const auto setting = co_await fetchSetting();
    co_return setting ? setting->shortcutConnect() : std::nullopt;
}

QCoro::Task<void> SettingRepositoryImpl::deleteShortcutConnect()
{
    co_await clear([](Setting &s) { s.setShortcutConnect(std::nullopt); });
}

QCoro::Task<void> SettingRepositoryImpl::setShortcutDisconnect(QString key)
{
    co_await update([key](Setting &s) { s.setShortcutDisconnect(key); });
}

QCoro::Task<std::optional<QString>> SettingRepositoryImpl::getShortcutDisconnect()
{
    const auto setting = co_await fetchSetting();
    co_return setting ? setting->shortcutDisconnect() : std::nullopt;
}

QCoro::Task<void> SettingRepositoryImpl::deleteShortcutDisconnect()
{
    co_await clear([](Setting &s) { s.setShortcutDisconnect(std::nullopt); });
}

} // namespace kx
