#pragma once

#include "platform/keychain/Keychain.h"
#include "platform/keychain/X509Certificate.h"
#include "vpn/ikev2/IKEv2Config.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kx {

/// Writes the keychain items of one IKEv2 configuration: the service's CA
/// certificate (labelled with the sub-ID) and the VPN password (service =
/// bundle identifier, account = sub-ID), and hands out the password item's
/// persistent reference. Diagnostics go to standard output in debug mode and
/// never carry the password or the reference.
class Certificate {
public:
    explicit Certificate(bool isDebugMode, keychain::Keychain &keychain = keychain::Keychain::shared());

    /// Writes the certificate item and the password item for `config`. Throws
    /// IKEv2Error::keychainSetPassword when the password item cannot be added;
    /// a text that is not a certificate leaves every item as it was.
    void installCertificate(const IKEv2Config &config);

    std::optional<keychain::X509Certificate> getCertificate(const QString &label);
    void deleteCertificate(const keychain::X509Certificate &certificate);
    /// Adds the certificate under `label`; none when the bytes are not a
    /// certificate. The certificate is returned even when the add failed.
    std::optional<keychain::X509Certificate> setCertificate(const QByteArray &der, const QString &label);

    /// Replaces the password item (delete, then add). Throws IKEv2Error::keychainSetPassword.
    void setPassword(const QString &service, const QString &account, const QString &password);
    /// The password item's persistent reference. Throws
    /// IKEv2Error::keychainGetPassword when the keychain finds no such item or fails.
    std::optional<QByteArray> getPasswordReference(const QString &service, const QString &account);

    bool isDebugMode() const { return m_isDebugMode; }

private:
    const bool m_isDebugMode;
    keychain::Keychain &m_keychain;
};

} // namespace kx
