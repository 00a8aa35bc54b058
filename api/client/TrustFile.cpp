/*
 * Checks a trust file at a path and builds the TLS configuration that trusts it. refusal returns
 * an empty string when the file opens, is at most 1 MiB, and holds at least one PEM certificate
 * block that decodes to a DER SEQUENCE. Otherwise it returns a message naming the path.
 * configuration returns a function that rereads the file on each call and replaces the default CA
 * list with its certificates.
 */
#include "api/client/TrustFile.h"

#include <QFile>
#include <QSslCertificate>

namespace kx {

namespace {

// A handful of certificates; anything this large is not a trust file.
constexpr qint64 kLargestFile = 1024 * 1024;

bool holdsCertificateBlock(const QByteArray &text)
{
    static const QByteArray begin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray end = QByteArrayLiteral("-----END CERTIFICATE-----");
    // A block that fails to decode moves the scan on to the next BEGIN marker, but a BEGIN with no
    // END after it ends the search with false.
    for (qsizetype from = text.indexOf(begin); from >= 0; from = text.indexOf(begin, from + 1)) {
        const qsizetype body = from + begin.size();
        const qsizetype until = text.indexOf(end, body);
        if (until < 0)
            return false;
        // simplified() turns line breaks into single spaces, which are then removed so the decoder
        // sees one base64 run. Stray characters make the decode fail.
        const auto decoded = QByteArray::fromBase64Encoding(
            text.mid(body, until - body).simplified().replace(' ', ""), QByteArray::AbortOnBase64DecodingErrors);
        // A certificate is a DER SEQUENCE.
        if (decoded && !decoded.decoded.isEmpty() && uchar(decoded.decoded.at(0)) == 0x30)
            return true;
    }
    return false;
}

} // namespace

QString TrustFile::refusal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
    // Reading one byte past the limit shows an oversized file without loading all of it.
    const QByteArray text = file.read(kLargestFile + 1);
    if (text.size() > kLargestFile || !holdsCertificateBlock(text))
        return QStringLiteral("%1 holds no PEM certificate").arg(path);
    return {};
}

std::function<QSslConfiguration()> TrustFile::configuration(const QString &path)
{
    return [path] {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromPath(path, QSsl::Pem));
        return configuration;
    };
}

} // namespace kx
