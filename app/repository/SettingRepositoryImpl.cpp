/*
 * Keeps the options in one Setting entity. Reads take the first entity of a fetch sorted by
 * saveID. Setters go through update, which creates the entity when none exists and then saves.
 * Deletions go through clear, which changes an existing entity but never creates or saves one.
 * Getters turn a missing entity into false or nullopt.
 */
#include "app/repository/SettingRepositoryImpl.h"

#include "app/store/CoreDataStore.h"
#include "app/store/Entities.h"

namespace kx {

SettingRepositoryImpl::SettingRepositoryImpl(std::shared_ptr<CoreDataStore> store)
    : m_store(std::move(store))
{ }

QCoro::Task<std::shared_ptr<Setting>> SettingRepositoryImpl::fetchSetting()
{
    // The sort only fixes which entity is picked should several exist.
    std::vector<SortDescriptor> sort { SortDescriptor { .key = QStringLiteral("saveID"), .ascending = true } };
    const auto settings = co_await m_store->fetch<Setting>(CoreDataStore::Predicate(), std::move(sort));
    // nullptr, not an error, when nothing is stored; every caller tests for it.
    co_return settings.empty() ? nullptr : settings.front();
}

QCoro::Task<void> SettingRepositoryImpl::update(std::function<void(Setting &)> change)
{
    // Only locals after the first wait: a save that meets a lock waits, and the repository may go meanwhile.
    auto store = m_store;
    auto setting = co_await fetchSetting();
    // The first setter call on an empty store makes the record; fields that this call does not set
    // keep whatever the new entity starts with.
    if (!setting)
        setting = store->createEntity<Setting>();
    // change runs synchronously between the fetch and the save, so its edit is part of what is
    // saved.
    change(*setting);
    co_await store->save();
}

QCoro::Task<void> SettingRepositoryImpl::clear(std::function<void(Setting &)> change)
{
    // With no record there is nothing to clear, and nothing is created.
    if (auto setting = co_await fetchSetting())
        change(*setting);
}

QCoro::Task<void> SettingRepositoryImpl::setAutoLogin(bool on)
{
    const auto work = [on](Setting &s) { s.setAutoLogin(on); };
    co_await update(work);
}

QCoro::Task<bool> SettingRepositoryImpl::getAutoLogin()
{
    const auto setting = co_await fetchSetting();
    // Missing record or false field both give false.
    co_return setting && setting->autoLogin();
}

QCoro::Task<void> SettingRepositoryImpl::setSaveID(bool on)
{
    const auto work = [on](Setting &s) { s.setSaveID(on); };
    co_await update(work);
}

QCoro::Task<bool> SettingRepositoryImpl::getSaveID()
{
    const auto setting = co_await fetchSetting();
    co_return setting && setting->saveID();
}

QCoro::Task<void> SettingRepositoryImpl::setShortcutConnect(QString key)
{
    const auto work = [key](Setting &s) { s.setShortcutConnect(key); };
    co_await update(work);
}

QCoro::Task<std::optional<QString>> SettingRepositoryImpl::getShortcutConnect()
{
    const auto setting = co_await fetchSetting();
    // shortcutConnect() is itself optional, so a record without a shortcut also gives nullopt.
    co_return setting ? setting->shortcutConnect() : std::nullopt;
}

QCoro::Task<void> SettingRepositoryImpl::deleteShortcutConnect()
{
    // nullopt rather than an empty string, so getShortcutConnect then returns nothing.
    const auto work = [](Setting &s) { s.setShortcutConnect(std::nullopt); };
    co_await clear(work);
}

QCoro::Task<void> SettingRepositoryImpl::setShortcutDisconnect(QString key)
{
    const auto work = [key](Setting &s) { s.setShortcutDisconnect(key); };
    co_await update(work);
}

QCoro::Task<std::optional<QString>> SettingRepositoryImpl::getShortcutDisconnect()
{
    const auto setting = co_await fetchSetting();
    co_return setting ? setting->shortcutDisconnect() : std::nullopt;
}

QCoro::Task<void> SettingRepositoryImpl::deleteShortcutDisconnect()
{
    // Same as deleteShortcutConnect, for the disconnect field.
    const auto work = [](Setting &s) { s.setShortcutDisconnect(std::nullopt); };
    co_await clear(work);
}

} // namespace kx
