/*
 * Implements the token and status store over SharedFileStore. The refresh token goes UTF-8, then
 * base64, then an AES-GCM sealed box into the token file, and comes back out in reverse order. The
 * status is plain UTF-8 in its own file. Each file operation first gets a store from locate(), and
 * every SharedFileError or CryptoError is caught and becomes a skipped write or an absent read.
 */
#include "tunnel/storage/KeychainStorage.h"

#include "tunnel/config/MainBundle.h"
#include "tunnel/config/PacketTunnelLog.h"
#include "tunnel/storage/CryptoError.h"
#include "tunnel/storage/SealedBox.h"
#include "tunnel/storage/SharedFileError.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>
#include <unistd.h>

namespace kx {

namespace {

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    // Stateless decoding, so an invalid or cut-off UTF-8 sequence sets hasError and the whole text
    // is rejected instead of patched with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Standard base64 with padding and nothing else, as the other side writes it.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    // A length that is not a multiple of four lacks its padding and is rejected before decoding: 7
    // characters fail, 8 go on. Any character outside the standard alphabet then aborts the decode
    // instead of being skipped.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace

void KeychainStorage::initialize(const QString &appName, const QString &appGroupIdentifier,
    const std::optional<QByteArray> &cryptionKey, bool isDebugMode)
{
    m_appName = appName;
    m_appGroupIdentifier = appGroupIdentifier;
    m_isDebugMode = isDebugMode;
    if (cryptionKey)
        m_tokenCryptKey = SymmetricKey(*cryptionKey);
}

QString KeychainStorage::directoryPath() const
{
    QString base = m_baseDirectory;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString name = sharedStoreDirectoryName();
    // The last component is the file owner's uid, else the effective uid. With base /var/tmp/,
    // directory name x and uid 501 the path is /var/tmp/x/501; an empty name gives /var/tmp/501.
    const uid_t user = m_fileOwner ? m_fileOwner->uid : ::geteuid();
    return base + (name.isEmpty() ? QString() : name + QLatin1Char('/')) + QString::number(user);
}

SharedFileStore KeychainStorage::locate() const
{
    // Every file operation goes through here, so in debug mode each one logs the directory path
    // first.
    log(directoryPath());
    return SharedFileStore(m_baseDirectory, sharedStoreDirectoryName(), m_fileOwner);
}

void KeychainStorage::log(const QString &line) const
{
    if (m_isDebugMode)
        qCCritical(lcPacketTunnel).noquote() << QStringLiteral("[Keychain] ") + line;
}

void KeychainStorage::saveAccessToken(std::optional<QString> access)
{
    m_accessToken = std::move(access);
}

std::optional<QString> KeychainStorage::getAccessToken()
{
    return m_accessToken;
}

void KeychainStorage::saveRefreshToken(std::optional<QString> refresh)
{
    if (!refresh || refresh->isEmpty() || !m_tokenCryptKey)
        return;
    QByteArray box;
    try {
        // The token's UTF-8 bytes are base64-encoded before sealing; getRefreshToken undoes both
        // steps in reverse order.
        box = SealedBox::seal(refresh->toUtf8().toBase64(), m_tokenCryptKey->bytes());
    } catch (const CryptoError &) {
        // A key AES refuses (the application hands over empty bytes when it has
        // none): there is nothing to write with it.
        return;
    }
    // The store is located only after a successful seal, so a refused key leaves the existing file
    // untouched.
    const SharedFileStore store = locate();
    try {
        store.write(tokenFileName, box);
    } catch (const SharedFileError &) {
        log(QStringLiteral("Failed to Write Token"));
    }
}

std::optional<QString> KeychainStorage::getRefreshToken()
{
    if (!m_tokenCryptKey)
        return std::nullopt;
    const SharedFileStore store = locate();
    log(QUrl::fromLocalFile(QDir::cleanPath(directoryPath() + QLatin1Char('/') + tokenFileName)).toString());
    QByteArray box;
    try {
        box = store.read(tokenFileName);
    } catch (const SharedFileError &) {
        log(QStringLiteral("Failed to Read Token"));
        return std::nullopt;
    }
    QByteArray plain;
    try {
        plain = SealedBox::open(box, m_tokenCryptKey->bytes());
    } catch (const CryptoError &) {
        // Sealed under another key, damaged or cut short: no token.
        return std::nullopt;
    }
    // The opened bytes must be strict base64 of valid UTF-8, so bytes in any other format read as
    // absent instead of as garbled text.
    const auto decoded = strictBase64(plain);
    if (!decoded)
        return std::nullopt;
    auto token = utf8Text(*decoded);
    // An empty token counts as none, matching saveRefreshToken's refusal to write one.
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

void KeychainStorage::setStatus(const QString &status)
{
    const SharedFileStore store = locate();
    try {
        store.write(statusFileName, status.toUtf8());
    } catch (const SharedFileError &) {
        log(QStringLiteral("Failed to Write Status"));
    }
}

std::optional<QString> KeychainStorage::getStatus()
{
    const SharedFileStore store = locate();
    log(QUrl::fromLocalFile(QDir::cleanPath(directoryPath() + QLatin1Char('/') + statusFileName)).toString());
    try {
        return utf8Text(store.read(statusFileName));
    } catch (const SharedFileError &) {
        log(QStringLiteral("Failed to Read Status"));
        return std::nullopt;
    }
}

void KeychainStorage::deleteOpenVPNStatus()
{
    const SharedFileStore store = locate();
    try {
        // A failed removal logs a second line with the error's own text.
        store.remove(statusFileName);
    } catch (const SharedFileError &error) {
        log(QStringLiteral("Failed to Delete Status File"));
        log(QString::fromStdString(error.what()));
    }
}

} // namespace kx
