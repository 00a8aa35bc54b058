/*
 * Seals and opens AES-GCM boxes with OpenSSL in the combined form nonce, ciphertext, tag. The key
 * length picks AES-128, 192 or 256. Each call uses its own context, freed by the unique_ptr. Any
 * OpenSSL step not returning 1 throws underlyingCoreCryptoError, except open's final step, whose
 * failure means the tag did not match.
 */
#include "tunnel/storage/SealedBox.h"

#include "tunnel/storage/CryptoError.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kx {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const EVP_CIPHER *cipherFor(const QByteArray &key)
{
    switch (key.size()) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        // Any other key length throws before a context is created.
        throw CryptoError(CryptoError::Kind::incorrectKeySize);
    }
}

CipherContext newContext()
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw CryptoError(CryptoError::Kind::underlyingCoreCryptoError);
    return context;
}

void require(int result)
{
    if (result != 1)
        throw CryptoError(CryptoError::Kind::underlyingCoreCryptoError);
}

auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}
auto *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

QByteArray SealedBox::randomBytes(int count)
{
    // A count of zero returns an empty array without calling RAND_bytes.
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(out), count) != 1)
        throw CryptoError(CryptoError::Kind::underlyingCoreCryptoError);
    return out;
}

QByteArray SealedBox::seal(const QByteArray &plaintext, const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherFor(key);
    // A fresh random nonce on every seal, so sealing the same token twice gives different bytes.
    const QByteArray nonce = randomBytes(nonceSize);
    auto context = newContext();
    // Initialised in two calls because the nonce length must be set after choosing the cipher and
    // before passing the key and nonce.
    require(EVP_EncryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr));
    require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr));
    require(EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)));

    // Layout of the output: nonceSize bytes of nonce, then ciphertext as long as the plaintext,
    // then tagSize bytes of tag. A 20-byte plaintext gives overhead + 20 bytes.
    QByteArray out(overhead + plaintext.size(), Qt::Uninitialized);
    std::copy(nonce.begin(), nonce.end(), out.begin());
    unsigned char *cipherText = bytes(out) + nonceSize;
    int written = 0;
    if (!plaintext.isEmpty())
        require(EVP_EncryptUpdate(context.get(), cipherText, &written, bytes(plaintext), int(plaintext.size())));
    int finalWritten = 0;
    // GCM adds no padding, so the final step writes nothing and written equals the plaintext size.
    // That is why the tag offset uses plaintext.size().
    require(EVP_EncryptFinal_ex(context.get(), cipherText + written, &finalWritten));
    require(
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, bytes(out) + nonceSize + plaintext.size()));
    return out;
}

QByteArray SealedBox::open(const QByteArray &combined, const QByteArray &key)
{
    // Anything shorter than nonce plus tag cannot be a box; exactly that length holds an empty
    // plaintext.
    if (combined.size() < overhead)
        throw CryptoError(CryptoError::Kind::incorrectParameterSize);
    const EVP_CIPHER *cipher = cipherFor(key);
    const qsizetype cipherSize = combined.size() - overhead;
    QByteArray tag = combined.right(tagSize);

    auto context = newContext();
    require(EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr));
    require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr));
    // The nonce is read straight from the first nonceSize bytes of the combined form.
    require(EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(combined)));

    QByteArray plain(cipherSize, Qt::Uninitialized);
    int written = 0;
    if (cipherSize > 0)
        require(EVP_DecryptUpdate(context.get(), bytes(plain), &written, bytes(combined) + nonceSize, int(cipherSize)));
    // The expected tag must be set before the final call, because that call is where GCM compares
    // it.
    require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)));
    int finalWritten = 0;
    if (EVP_DecryptFinal_ex(context.get(), bytes(plain) + written, &finalWritten) != 1)
        throw CryptoError(CryptoError::Kind::authenticationFailure);
    return plain;
}

} // namespace kx
