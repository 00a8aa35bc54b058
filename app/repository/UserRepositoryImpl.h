/*
 * Declares the user repository over a shared CoreDataStore; both getters read through the private
 * fetchUser.
 */
#pragma once

#include "app/repository/UserRepository.h"

#include <memory>

namespace kx {

class CoreDataStore;
class User;

/// The user repository over the local store's entity `User`.
class UserRepositoryImpl : public UserRepository {
public:
    explicit UserRepositoryImpl(std::shared_ptr<CoreDataStore> store);

    QCoro::Task<void> setUserInfo(std::optional<QString> id, std::optional<QString> memberType) override;
    QCoro::Task<std::optional<QString>> getUserID() override;
    QCoro::Task<std::optional<QString>> getUserMemberType() override;
    QCoro::Task<void> deleteUser() override;

private:
    // Resolves to the first User sorted by id, or nullptr.
    QCoro::Task<std::shared_ptr<User>> fetchUser();

    // setUserInfo keeps its own copy of this across its waits.
    std::shared_ptr<CoreDataStore> m_store;
};

} // namespace kx
