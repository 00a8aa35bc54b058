/*
 * Makes a random key of bits / 8 bytes: 256 gives 32, 100 gives 12.
 */
#include "tunnel/storage/SymmetricKey.h"

#include "tunnel/storage/SealedBox.h"

namespace kx {

SymmetricKey SymmetricKey::generate(int bits)
{
    return SymmetricKey(SealedBox::randomBytes(bits / 8));
}

} // namespace kx
