#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kx {

/// The logged-in user in the local store (one record). Every operation fails
/// with the store's error.
class UserRepository {
public:
    virtual ~UserRepository() = default;

    /// Replaces the stored user.
    virtual QCoro::Task<void> setUserInfo(std::optional<QString> id, std::optional<QString> memberType) = 0;
    virtual QCoro::Task<std::optional<QString>> getUserID() = 0;
    virtual QCoro::Task<std::optional<QString>> getUserMemberType() = 0;
    virtual QCoro::Task<void> deleteUser() = 0;
};

} // namespace kx
