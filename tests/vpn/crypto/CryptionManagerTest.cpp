/*
 * Tests CryptionManager's symmetric sealing. Keys are 32 random bytes that survive keyToData and
 * dataToKey. Seal returns one array that is 28 bytes longer than the input. Open reverses it, or
 * throws a CryptoError whose kind tells a short box, a failed authentication and a bad key size
 * apart.
 */
#include "vpn/crypto/CryptionManager.h"

#include "tunnel/storage/CryptoError.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// Returns the kind that open throws. If open succeeds instead, it logs a failure and returns
// underlyingCoreCryptoError, which no case expects, so the caller's check fails too.
CryptoError::Kind openFailure(const QByteArray &box, const SymmetricKey &key)
{
    try {
        CryptionManager::open(box, key);
    } catch (const CryptoError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "open succeeded";
    return CryptoError::Kind::underlyingCoreCryptoError;
}

} // namespace

TEST(CryptionManagerTest, KeyBytesRoundTripIntoAnEquivalentKey)
{
    const SymmetricKey key = CryptionManager::generateKey();
    const QByteArray data = CryptionManager::keyToData(key);
    ASSERT_EQ(data.size(), 32);
    EXPECT_NE(data, CryptionManager::keyToData(CryptionManager::generateKey()));

    // A key rebuilt from the bytes opens what the original sealed, and the reverse also holds.
    const SymmetricKey copy = CryptionManager::dataToKey(data);
    const QByteArray plain("refresh-token");
    EXPECT_EQ(CryptionManager::open(CryptionManager::seal(plain, copy), key), plain);
    EXPECT_EQ(CryptionManager::open(CryptionManager::seal(plain, key), copy), plain);
}

TEST(CryptionManagerTest, CombinedFormIsNonceCiphertextTag)
{
    const SymmetricKey key = CryptionManager::generateKey();
    struct Case {
        QByteArray plain;
    } cases[] = { { QByteArray() }, { QByteArray("a") }, { QByteArray(1000, 'x') } };
    for (const Case &c : cases) {
        const QByteArray box = CryptionManager::seal(c.plain, key);
        // The same 28 bytes are added whatever the input: 28 for the empty array, 29 for "a", 1028
        // for 1000 bytes.
        EXPECT_EQ(box.size(), 28 + c.plain.size());
        EXPECT_EQ(CryptionManager::open(box, key), c.plain);
    }
}

TEST(CryptionManagerTest, EverySealUsesAFreshNonce)
{
    const SymmetricKey key = CryptionManager::generateKey();
    const QByteArray plain("same text");
    const QByteArray first = CryptionManager::seal(plain, key);
    const QByteArray second = CryptionManager::seal(plain, key);
    // The leading 12 bytes differ between two seals of the same text, so equal plaintexts give
    // different boxes.
    EXPECT_NE(first.left(12), second.left(12));
    EXPECT_NE(first, second);
    EXPECT_EQ(CryptionManager::open(first, key), plain);
    EXPECT_EQ(CryptionManager::open(second, key), plain);
}

TEST(CryptionManagerTest, OpenRefusesShortAlteredOrForeignBoxes)
{
    const SymmetricKey key = CryptionManager::generateKey();
    const QByteArray box = CryptionManager::seal("token", key);
    QByteArray lastByteChanged = box;
    // Flipping one bit in the last byte or in the first byte must fail authentication rather than
    // return altered text.
    lastByteChanged[lastByteChanged.size() - 1] = char(lastByteChanged.back() ^ 0x01);
    QByteArray nonceChanged = box;
    nonceChanged[0] = char(nonceChanged[0] ^ 0x80);

    // A box of 27 bytes is one short of the minimum, so it fails on size. dataToKey accepts 31
    // bytes, and open reports that key size.
    struct Case {
        const char *name;
        QByteArray box;
        SymmetricKey key;
        CryptoError::Kind expected;
    } cases[] = {
        { "27 bytes", QByteArray(27, 'a'), key, CryptoError::Kind::incorrectParameterSize },
        { "empty", QByteArray(), key, CryptoError::Kind::incorrectParameterSize },
        { "tag altered", lastByteChanged, key, CryptoError::Kind::authenticationFailure },
        { "nonce altered", nonceChanged, key, CryptoError::Kind::authenticationFailure },
        { "other key", box, CryptionManager::generateKey(), CryptoError::Kind::authenticationFailure },
        { "key of 31 bytes", box, CryptionManager::dataToKey(QByteArray(31, 'k')),
            CryptoError::Kind::incorrectKeySize },
    };
    for (const Case &c : cases)
        EXPECT_EQ(openFailure(c.box, c.key), c.expected) << c.name;
}

TEST(CryptionManagerTest, SealRefusesKeysAESDoesNotAccept)
{
    // dataToKey builds keys of these lengths without throwing, and seal rejects each one with
    // incorrectKeySize.
    for (int size : { 0, 8, 31, 33 }) {
        try {
            CryptionManager::seal("x", CryptionManager::dataToKey(QByteArray(size, 'k')));
            ADD_FAILURE() << "sealed with a key of " << size << " bytes";
        } catch (const CryptoError &error) {
            EXPECT_EQ(error.kind(), CryptoError::Kind::incorrectKeySize);
        }
    }
    // 128- and 192-bit AES keys are valid too.
    for (int size : { 16, 24 }) {
        const SymmetricKey key = CryptionManager::dataToKey(QByteArray(size, 'k'));
        EXPECT_EQ(CryptionManager::open(CryptionManager::seal("x", key), key), "x");
    }
}
