/*
 * Keeps the user in one User entity. setUserInfo deletes every User, creates one with the given ID
 * and member type, and saves. The getters read the first User of a fetch sorted by id.
 */
#include "app/repository/UserRepositoryImpl.h"

#include "app/store/CoreDataStore.h"
#include "app/store/Entities.h"

namespace kx {

UserRepositoryImpl::UserRepositoryImpl(std::shared_ptr<CoreDataStore> store)
    : m_store(std::move(store))
{ }

QCoro::Task<void> UserRepositoryImpl::setUserInfo(std::optional<QString> id, std::optional<QString> memberType)
{
    // Only locals after the first wait: a save that meets a lock waits, and the repository may go meanwhile.
    auto store = m_store;
    // Awaited before the new entity is created, so the new record is never among those removed.
    co_await store->deleteAll<User>();
    auto user = store->createEntity<User>();
    // Either value may be nullopt and is stored as such; the matching getter then returns nullopt.
    user->setId(id);
    user->setMemberType(memberType);
    co_await store->save();
}

QCoro::Task<std::shared_ptr<User>> UserRepositoryImpl::fetchUser()
{
    std::vector<SortDescriptor> sort { SortDescriptor { .key = QStringLiteral("id"), .ascending = true } };
    const auto users = co_await m_store->fetch<User>(CoreDataStore::Predicate(), std::move(sort));
    // nullptr when no user is stored; both getters turn that into nullopt.
    co_return users.empty() ? nullptr : users.front();
}

QCoro::Task<std::optional<QString>> UserRepositoryImpl::getUserID()
{
    const auto user = co_await fetchUser();
    co_return user ? user->id() : std::nullopt;
}

QCoro::Task<std::optional<QString>> UserRepositoryImpl::getUserMemberType()
{
    const auto user = co_await fetchUser();
    co_return user ? user->memberType() : std::nullopt;
}

QCoro::Task<void> UserRepositoryImpl::deleteUser()
{
    co_await m_store->deleteAll<User>();
}

} // namespace kx
