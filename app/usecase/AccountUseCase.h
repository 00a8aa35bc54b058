#pragma once

#include "app/state/MemberType.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace kx {

class APIManager;
class KeyChainRepository;
class SettingRepository;
class UserRepository;
class VPNControl;

/// Logging out and reading the member type.
class AccountUseCase {
public:
    AccountUseCase(APIManager &apiManager, VPNControl &vpnManager, std::shared_ptr<UserRepository> userRepository,
        std::shared_ptr<SettingRepository> settingRepository, std::shared_ptr<KeyChainRepository> keychainRepository);

    /// Ends a running connect attempt without a word (no failure is shown for it), stops the VPN,
    /// forgets the refresh token (the token file stays) and both tokens of
    /// the facade, and drops the saved user unless the save-ID option is on. Never fails.
    QCoro::Task<void> logout();
    /// The stored member type; none stored (or an empty one) counts as a sub account. Fails with the
    /// store's error.
    QCoro::Task<MemberType> resolveMemberType();

private:
    APIManager &m_apiManager;
    VPNControl &m_vpnManager;
    std::shared_ptr<UserRepository> m_userRepository;
    std::shared_ptr<SettingRepository> m_settingRepository;
    std::shared_ptr<KeyChainRepository> m_keychainRepository;
};

} // namespace kx
