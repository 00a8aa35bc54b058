/*
 * Thin static wrappers: keys are created or rebuilt from raw bytes, and data is sealed or opened
 * by SealedBox with the key's bytes, which is where a wrong key length surfaces.
 */
#include "vpn/crypto/CryptionManager.h"

#include "tunnel/storage/SealedBox.h"

namespace kx {

SymmetricKey CryptionManager::generateKey()
{
    return SymmetricKey::generate(256);
}

QByteArray CryptionManager::keyToData(const SymmetricKey &key)
{
    return key.bytes();
}

SymmetricKey CryptionManager::dataToKey(const QByteArray &data)
{
    return SymmetricKey(data);
}

QByteArray CryptionManager::seal(const QByteArray &data, const SymmetricKey &key)
{
    return SealedBox::seal(data, key.bytes());
}

QByteArray CryptionManager::open(const QByteArray &combined, const SymmetricKey &key)
{
    return SealedBox::open(combined, key.bytes());
}

} // namespace kx
