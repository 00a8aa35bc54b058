#pragma once

#include "tunnel/storage/SymmetricKey.h"

#include <QByteArray>

namespace kx {

/// Seals the refresh token handed to the extension. Every operation is static;
/// the sealed form is the one the extension's token store opens (nonce,
/// ciphertext, tag). Failures are kx::CryptoError.
class CryptionManager {
public:
    /// A new random 256-bit key.
    static SymmetricKey generateKey();
    /// The key's raw bytes, nothing added.
    static QByteArray keyToData(const SymmetricKey &key);
    /// A key holding exactly `data`; its length is checked only when it is used.
    static SymmetricKey dataToKey(const QByteArray &data);
    /// Combined form of a fresh seal; throws incorrectKeySize for a key AES refuses.
    static QByteArray seal(const QByteArray &data, const SymmetricKey &key);
    /// Opens a combined form; throws incorrectParameterSize under 28 bytes,
    /// authenticationFailure for another key or altered bytes.
    static QByteArray open(const QByteArray &combined, const SymmetricKey &key);
};

} // namespace kx
