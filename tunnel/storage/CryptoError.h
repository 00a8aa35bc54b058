#pragma once

#include <exception>

namespace kx {

/// Failure of the AES-GCM sealed box, with the cases callers tell apart.
class CryptoError : public std::exception {
public:
    enum class Kind {
        incorrectParameterSize, ///< the sealed form is shorter than nonce plus tag
        incorrectKeySize, ///< the key is not 16, 24 or 32 bytes
        authenticationFailure, ///< wrong key or altered bytes
        underlyingCoreCryptoError, ///< the cipher library itself failed
    };

    explicit CryptoError(Kind kind)
        : m_kind(kind)
    { }
    Kind kind() const { return m_kind; }
    const char *what() const noexcept override;

private:
    Kind m_kind;
};

} // namespace kx
