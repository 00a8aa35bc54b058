#include "app/keychain/KeyChainRepositoryImpl.h"

#include "app/bundle/AppBundle.h"
#include "app/keychain/TokenFileFolder.h"
#include "platform/keychain/KeychainWorker.h"
#include "tunnel/storage/CryptoError.h"
#include "tunnel/storage/SealedBox.h"
#include "tunnel/storage/SharedFileError.h"
#include "tunnel/storage/SharedFileStore.h"
#include "vpn/crypto/CryptionManager.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QUuid>

namespace kx {

using keychain::KeychainAttributes;
using keychain::KeychainItem;
using keychain::KeychainItemClass;
using keychain::KeychainStatus;

/// The keyring's values as last read or written, shared with the keychain worker's calls.
struct KeyChainRepositoryImpl::Memory {
    std::mutex mutex;
    bool loaded = false;
    /// The token item's value (base64 text), and the token-file key.
    std::optional<QByteArray> token;
    std::optional<QByteArray> key;
    /// How the keyring answered the read that filled the memory.
    KeychainStatus loadStatus = KeychainStatus::Success;
};

namespace {

Q_LOGGING_CATEGORY(lcKeychainRepository, "keldrix.app.keychain")

std::shared_ptr<KeyChainRepositoryImpl::Memory> &processMemory()
{
    static auto memory = std::make_shared<KeyChainRepositoryImpl::Memory>();
    return memory;
}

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
    , m_memory(processMemory())
{ }

KeyChainRepositoryImpl::KeyChainRepositoryImpl(keychain::Keychain &keychain)
    : m_keychain(&keychain)
    , m_memory(std::make_shared<Memory>())
{ }

KeychainStatus KeyChainRepositoryImpl::load()
{
    {
        std::lock_guard lock(m_memory->mutex);
        if (m_memory->loaded)
            return m_memory->loadStatus;
    }
    // Read outside the lock: a silent keyring must not hold up a reader of the memory.
    KeychainStatus status = KeychainStatus::Success;
    const auto read = [&](const std::optional<KeychainAttributes> &item) -> std::optional<QByteArray> {
        if (!item)
            return std::nullopt;
        KeychainItem found;
        const KeychainStatus answer = m_keychain->find(*item, &found);
        if (answer == KeychainStatus::Success)
            return found.value;
        if (answer != KeychainStatus::ItemNotFound && status == KeychainStatus::Success)
            status = answer;
        return std::nullopt;
    };
    const auto token = read(tokenItem());
    const auto key = read(cryptionItem());
    std::lock_guard lock(m_memory->mutex);
    // A write made meanwhile is newer than what was read.
    if (!m_memory->loaded) {
        m_memory->token = token;
        m_memory->key = key;
        m_memory->loaded = true;
        m_memory->loadStatus = status;
    }
    return status;
}

bool KeyChainRepositoryImpl::isLoaded()
{
    std::lock_guard lock(m_memory->mutex);
    return m_memory->loaded;
}

void KeyChainRepositoryImpl::rememberToken(const std::optional<QString> &token)
{
    std::lock_guard lock(m_memory->mutex);
    m_memory->token = token ? std::optional<QByteArray>(encodeToken(*token)) : std::nullopt;
    m_memory->loaded = true;
}

void KeyChainRepositoryImpl::ensureLoaded()
{
    if (!isLoaded())
        load();
}

std::pair<std::optional<QByteArray>, std::optional<QByteArray>> KeyChainRepositoryImpl::remembered()
{
    ensureLoaded();
    std::lock_guard lock(m_memory->mutex);
    return { m_memory->token, m_memory->key };
}

void KeyChainRepositoryImpl::writeBack(const QByteArray &encoded)
{
    const auto item = tokenItem();
    if (!item)
        return;
    const bool queued
        = keychain::KeychainWorker::shared().submit([memory = m_memory, keychain = m_keychain, item = *item, encoded] {
              {
                  std::lock_guard lock(memory->mutex);
                  if (memory->token != encoded)
                      return;
              }
              keychain->save(item, encoded);
          });
    if (!queued)
        qCWarning(lcKeychainRepository) << "the keyring does not answer: the renewed token is kept for this run only";
}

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
    // A failed write is only logged: the memory holds the value for this run, and the next
    // start finds the earlier item or none, which every reader handles.
    if (const KeychainStatus status = m_keychain->save(item, value); status != KeychainStatus::Success)
        qCWarning(lcKeychainRepository) << "a keyring item was not written; status" << statusNumber(status);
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
    if (!tokenItem())
        return std::nullopt;
    const auto [stored, key] = remembered();
    if (!stored)
        return std::nullopt;
    const auto keychainToken = decodeToken(*stored);
    if (!keychainToken)
        return std::nullopt;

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
    // The extension renewed the token while the tunnel ran: take it over, unless a delete came first.
    const QByteArray encoded = encodeToken(*fileToken);
    {
        std::lock_guard lock(m_memory->mutex);
        if (m_memory->token != stored)
            return decodeToken(m_memory->token.value_or(QByteArray()));
        m_memory->token = encoded;
    }
    writeBack(encoded);
    return fileToken;
}

void KeyChainRepositoryImpl::setToken(const QString &token)
{
    const auto item = tokenItem();
    if (!item)
        return;
    ensureLoaded();
    const QByteArray encoded = encodeToken(token);
    std::optional<QByteArray> key;
    {
        std::lock_guard lock(m_memory->mutex);
        m_memory->token = encoded;
        key = m_memory->key;
    }
    saveItem(*item, encoded);
    // An empty token never goes into the file: the extension would read it as a logout.
    if (token.isEmpty())
        return;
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
    {
        std::lock_guard lock(m_memory->mutex);
        m_memory->token.reset();
    }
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
    if (!cryptionItem())
        return std::nullopt;
    return remembered().second;
}

void KeyChainRepositoryImpl::setCryptionKey(const SymmetricKey &key)
{
    const auto item = cryptionItem();
    if (!item)
        return;
    ensureLoaded();
    const QByteArray data = CryptionManager::keyToData(key);
    {
        std::lock_guard lock(m_memory->mutex);
        m_memory->key = data;
    }
    saveItem(*item, data);
}

void KeyChainRepositoryImpl::deleteCryptionKey()
{
    const auto item = cryptionItem();
    if (!item)
        return;
    {
        std::lock_guard lock(m_memory->mutex);
        m_memory->key.reset();
    }
    deleteItem(*item);
}

} // namespace kx
