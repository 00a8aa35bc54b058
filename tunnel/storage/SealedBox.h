#pragma once

#include <QByteArray>

namespace kx {

/// AES-GCM in the combined form shared by the application and the extension:
/// 12-byte random nonce, ciphertext as long as the plaintext, 16-byte tag,
/// no additional authenticated data. Keys of 16, 24 or 32 bytes are accepted.
class SealedBox {
public:
    static constexpr int nonceSize = 12;
    static constexpr int tagSize = 16;
    static constexpr int overhead = nonceSize + tagSize;

    /// Seals `plaintext` under `key` with a fresh nonce. Throws CryptoError
    /// (incorrectKeySize) for a key AES does not accept.
    static QByteArray seal(const QByteArray &plaintext, const QByteArray &key);

    /// Opens a combined box. Throws CryptoError: incorrectParameterSize under
    /// 28 bytes, incorrectKeySize, authenticationFailure on a tag mismatch.
    static QByteArray open(const QByteArray &combined, const QByteArray &key);

    /// `count` bytes from the system's secure random source.
    static QByteArray randomBytes(int count);
};

} // namespace kx
