/*
 * Gives each CryptoError kind a fixed description for what().
 */
#include "tunnel/storage/CryptoError.h"

namespace kx {

const char *CryptoError::what() const noexcept
{
    switch (m_kind) {
    case Kind::incorrectParameterSize:
        return "incorrect parameter size";
    case Kind::incorrectKeySize:
        return "incorrect key size";
    case Kind::authenticationFailure:
        return "authentication failure";
    // The library failure falls through to the generic text below, as does any value outside the
    // enum.
    case Kind::underlyingCoreCryptoError:
        break;
    }
    return "cipher failure";
}

} // namespace kx
