#include "app/keychain/KeyChainRepositoryImpl.h"

#include "app/bundle/AppBundle.h"
#include "app/keychain/TokenFileFolder.h"
#include "tunnel/storage/CryptoError.h"
#include "tunnel/storage/SealedBox.h"
#include "tunnel/storage/SharedFileError.h"
#include "tunnel/storage/SharedFileStore.h"
#include "vpn/crypto/CryptionManager.h"

#include <QStringDecoder>
#include <QUuid>

namespace kx {

using keychain::KeychainAttributes;
using keychain::KeychainItem;
using keychain::KeychainItemClass;
using keychain::KeychainStatus;

namespace {

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The token as both sides store it: the base64 text of its UTF-8 bytes. The
// empty token counts as none.
std::optional<QString> decodeToken(const QByteArray &base64Text)
{
    if (base64Text.size() % 4 != 0)
        return std::nullopt;
    auto bytes = QByteArray::fromBase64Encoding(base64Text, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    auto token = utf8Text(*bytes);
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

QByteArray encodeToken(const QString &token)
{
    return token.toUtf8().toBase64();
}

KeychainAttributes genericPassword(QString service, std::optional<QString> accessGroup = std::nullopt)
{
    KeychainAttributes attributes;
    attributes.itemClass = KeychainItemClass::GenericPassword;
    attributes.service = std::move(service);
    attributes.accessGroup = std::move(accessGroup);
    return attributes;
}

} // namespace

KeyChainRepositoryImpl::KeyChainRepositoryImpl()
    : m_keychain(&keychain::Keychain::shared())
{ }

KeyChainRepositoryImpl::KeyChainRepositoryImpl(keychain::Keychain &keychain)
    : m_keychain(&keychain)
{ }

std::optional<KeychainAttributes> KeyChainRepositoryImpl::tokenItem() const
{
    const auto identifier = AppBundle::identifier();
    if (!identifier)
        return std::nullopt;
    return genericPassword(AppBundle::name() + QStringLiteral(".token"), QStringLiteral("group.") + *identifier);
}

std::optional<KeychainAttributes> KeyChainRepositoryImpl::cryptionItem() const
{
    const auto identifier = AppBundle::identifier();
    if (!identifier)
        return std::nullopt;
    return genericPassword(*identifier + QStringLiteral(".cryption"));
}

KeychainAttributes KeyChainRepositoryImpl::deviceIDItem() const
{
    return genericPassword(AppBundle::name() + QStringLiteral(".deviceID"));
}

std::optional<QByteArray> KeyChainRepositoryImpl::readItem(const KeychainAttributes &item)
{
    KeychainItem found;
    if (m_keychain->find(item, &found) != KeychainStatus::Success)
        return std::nullopt;
    return found.value;
}

void KeyChainRepositoryImpl::saveItem(const KeychainAttributes &item, const QByteArray &value)
{
    // Both statuses are ignored: a missing item to delete is the normal case, and
    // a failed add leaves the item absent, which every reader handles.
    m_keychain->remove(item);
    m_keychain->add(item, value);
}

void KeyChainRepositoryImpl::deleteItem(const KeychainAttributes &item)
{
    m_keychain->remove(item);
}

std::optional<SharedFileStore> KeyChainRepositoryImpl::tokenFileStore() const
{
    const auto folder = tokenFileFolder();
    if (!folder)
        return std::nullopt;
    return SharedFileStore(folder->base, folder->name, std::nullopt);
}

std::optional<QByteArray> KeyChainRepositoryImpl::readTokenFile() const
{
    const auto store = tokenFileStore();
    if (!store)
        return std::nullopt;
    try {
        return store->read(tokenFileName);
    } catch (const SharedFileError &) {
        // Missing, foreign or unreadable: the caller keeps its own copy of the token.
        return std::nullopt;
    }
}

void KeyChainRepositoryImpl::writeTokenFile(const QByteArray &sealed) const
{
    const auto store = tokenFileStore();
    if (!store)
        return;
    try {
        store->write(tokenFileName, sealed);
    } catch (const SharedFileError &) {
        // Not written: the extension then finds no token and reports it itself.
    }
}

std::optional<QString> KeyChainRepositoryImpl::getToken()
{
    const auto item = tokenItem();
    if (!item)
        return std::nullopt;
    const auto stored = readItem(*item);
    if (!stored)
        return std::nullopt;
    const auto keychainToken = decodeToken(*stored);
    if (!keychainToken)
        return std::nullopt;

    const auto key = getCryptionKey();
    if (!key)
        return keychainToken;
    const auto sealed = readTokenFile();
    if (!sealed)
        return keychainToken;
    QByteArray plain;
    try {
        plain = CryptionManager::open(*sealed, CryptionManager::dataToKey(*key));
    } catch (const CryptoError &) {
        // Sealed under another key, damaged or cut short: the keychain's token stands.
        return keychainToken;
    }
    const auto fileToken = decodeToken(plain);
    if (!fileToken || *fileToken == *keychainToken)
        return keychainToken;
    // The extension renewed the token while the tunnel ran: take it over.
    setToken(*fileToken);
    return fileToken;
}

void KeyChainRepositoryImpl::setToken(const QString &token)
{
    const auto item = tokenItem();
    if (!item)
        return;
    const QByteArray encoded = encodeToken(token);
    saveItem(*item, encoded);
    // An empty token never goes into the file: the extension would read it as a logout.
    if (token.isEmpty())
        return;
    const auto key = getCryptionKey();
    if (!key)
        return;
    // Only an existing file is refreshed; the connect step creates it.
    if (!readTokenFile())
        return;
    QByteArray sealed;
    try {
        sealed = CryptionManager::seal(encoded, CryptionManager::dataToKey(*key));
    } catch (const CryptoError &) {
        return;
    }
    writeTokenFile(sealed);
}

void KeyChainRepositoryImpl::deleteToken()
{
    const auto item = tokenItem();
    if (!item)
        return;
    if (readItem(*item))
        deleteItem(*item);
}

QString KeyChainRepositoryImpl::getDeviceID()
{
    const KeychainAttributes item = deviceIDItem();
    if (const auto stored = readItem(item))
        return utf8Text(*stored).value_or(QString());
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    saveItem(item, identifier.toUtf8());
    return identifier;
}

void KeyChainRepositoryImpl::setTokenFile()
{
    deleteTokenFile();
    const auto token = getToken();
    if (!token)
        return;
    const auto key = getCryptionKey();
    if (!key)
        return;
    // A key AES refuses fails here, to the caller: the old file is already gone.
    const QByteArray sealed = CryptionManager::seal(encodeToken(*token), CryptionManager::dataToKey(*key));
    writeTokenFile(sealed);
}

void KeyChainRepositoryImpl::deleteTokenFile()
{
    const auto store = tokenFileStore();
    if (!store)
        return;
    try {
        store->remove(tokenFileName);
    } catch (const SharedFileError &) {
        // No file to remove is the usual case.
    }
}

std::optional<QByteArray> KeyChainRepositoryImpl::getCryptionKey()
{
    const auto item = cryptionItem();
    if (!item)
        return std::nullopt;
    return readItem(*item);
}

void KeyChainRepositoryImpl::setCryptionKey(const SymmetricKey &key)
{
    const auto item = cryptionItem();
    if (!item)
        return;
    saveItem(*item, CryptionManager::keyToData(key));
}

void KeyChainRepositoryImpl::deleteCryptionKey()
{
    const auto item = cryptionItem();
    if (!item)
        return;
    deleteItem(*item);
}

} // namespace kx
