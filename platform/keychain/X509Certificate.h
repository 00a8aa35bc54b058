#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kx::keychain {

/// A parsed X.509 certificate, kept as its DER bytes.
class X509Certificate {
public:
    /// None when the bytes are not exactly one DER-encoded certificate.
    static std::optional<X509Certificate> fromDER(const QByteArray &der);

    const QByteArray &der() const { return m_der; }
    /// The certificate as PEM text (what the IKE daemon is handed).
    QByteArray pem() const;
    /// SHA-256 of the DER bytes, lower-case hex.
    QString fingerprint() const;
    /// Subject and issuer in one line, for diagnostics.
    QString description() const { return m_description; }

    bool operator==(const X509Certificate &other) const { return m_der == other.m_der; }

private:
    X509Certificate(QByteArray der, QString description) : m_der(std::move(der)), m_description(std::move(description)) {}
    QByteArray m_der;
    QString m_description;
};

} // namespace kx::keychain
