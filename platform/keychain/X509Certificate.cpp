/*
 * Parses a DER certificate with OpenSSL and keeps its bytes together with a one-line subject and
 * issuer text. The PEM form and the fingerprint are both derived from the stored DER.
 */
#include "platform/keychain/X509Certificate.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/x509.h>

#include <memory>

namespace kx::keychain {

namespace {

QString nameText(const X509_NAME *name)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // ESC_MSB is cleared so that non-ASCII bytes of the name pass through as UTF-8 instead of
    // being escaped. A failed BIO or print gives an empty string.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, length);
}

} // namespace

std::optional<X509Certificate> X509Certificate::fromDER(const QByteArray &der)
{
    if (der.isEmpty())
        return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_X509 advances p past the bytes it consumed. Comparing p with the end of the buffer then
    // shows whether anything followed the certificate.
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, long(der.size())), &X509_free);
    // Trailing bytes mean this was not one certificate.
    if (!cert || p != reinterpret_cast<const unsigned char *>(der.constData()) + der.size())
        return std::nullopt;
    const QString description = QStringLiteral("subject: %1, issuer: %2")
                                    .arg(nameText(X509_get_subject_name(cert.get())),
                                         nameText(X509_get_issuer_name(cert.get())));
    return X509Certificate(der, description);
}

QByteArray X509Certificate::pem() const
{
    QByteArray out = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray base64 = m_der.toBase64();
    // Splits the Base64 text into lines of 64 characters. For example, 100 characters give one
    // line of 64 and one of 36.
    for (qsizetype at = 0; at < base64.size(); at += 64)
        out += base64.mid(at, 64) + '\n';
    out += "-----END CERTIFICATE-----\n";
    return out;
}

QString X509Certificate::fingerprint() const
{
    return QString::fromLatin1(QCryptographicHash::hash(m_der, QCryptographicHash::Sha256).toHex());
}

} // namespace kx::keychain
