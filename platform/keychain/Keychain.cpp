/*
 * Chooses the process's keychain: the one installed by setShared if there is one, otherwise a
 * Secret Service keychain that is built on first use and lives until exit.
 */
#include "platform/keychain/Keychain.h"

#include "platform/keychain/SecretServiceKeychain.h"

namespace kx::keychain {

namespace {
Keychain *g_shared = nullptr;
}

Keychain &Keychain::shared()
{
    if (g_shared)
        return *g_shared;
    static SecretServiceKeychain secretService;
    return secretService;
}

void Keychain::setShared(Keychain *keychain)
{
    g_shared = keychain;
}

} // namespace kx::keychain
