/*
 * Keeps the keychain items of an IKEv2 configuration. installCertificate checks the DER bytes,
 * deletes the certificate stored under the sub-ID label, adds the new one, then replaces the
 * password item keyed by bundle ID and sub-ID. Certificate items are found by label and removed by
 * fingerprint. Certificate-side keychain failures are only printed in debug mode, while a password
 * that cannot be written or found throws.
 */
#include "vpn/ikev2/Certificate.h"

#include "vpn/ikev2/IKEv2Error.h"

#include <iostream>

namespace kx {

using keychain::KeychainAttributes;
using keychain::KeychainItem;
using keychain::KeychainItemClass;
using keychain::KeychainStatus;
using keychain::X509Certificate;

namespace {

KeychainAttributes certificateQuery(const QString &label)
{
    KeychainAttributes a;
    a.itemClass = KeychainItemClass::Certificate;
    a.label = label;
    return a;
}

KeychainAttributes passwordQuery(const QString &service, const QString &account)
{
    KeychainAttributes a;
    a.itemClass = KeychainItemClass::GenericPassword;
    a.service = service;
    a.account = account;
    return a;
}

} // namespace

Certificate::Certificate(bool isDebugMode, keychain::Keychain &keychain)
    : m_isDebugMode(isDebugMode), m_keychain(keychain)
{
}

void Certificate::installCertificate(const IKEv2Config &config)
{
    const auto der = config.certificateData();
    if (!der)
        return;
    // Check the bytes before touching the keychain, so that a text that is not
    // a certificate keeps the item an earlier install left.
    if (!X509Certificate::fromDER(*der))
        return;
    // When the stored item's bytes do not parse, getCertificate gives none and nothing is deleted
    // before the add.
    if (auto old = getCertificate(config.subID))
        deleteCertificate(*old);
    const auto certificate = setCertificate(*der, config.subID);
    // setCertificate returns the certificate even after a failed add, so the password is still
    // written. Its none comes only from unparsable bytes, which the check above already excludes.
    if (!certificate)
        return;
    // A throw here leaves the new certificate in place.
    setPassword(config.bundleID, config.subID, config.accessPW);
    if (m_isDebugMode)
        std::cout << "[IKEv2] " << certificate->description().toStdString() << std::endl;
}

std::optional<X509Certificate> Certificate::getCertificate(const QString &label)
{
    KeychainItem item;
    if (m_keychain.find(certificateQuery(label), &item) != KeychainStatus::Success)
        return std::nullopt;
    return X509Certificate::fromDER(item.value);
}

void Certificate::deleteCertificate(const X509Certificate &certificate)
{
    KeychainAttributes query;
    query.itemClass = KeychainItemClass::Certificate;
    // The query carries class and fingerprint but no label, so it matches by these bytes'
    // fingerprint.
    query.fingerprint = certificate.fingerprint();
    const KeychainStatus status = m_keychain.remove(query);
    if (status != KeychainStatus::Success && m_isDebugMode)
        std::cout << "[IKEv2] deleteCertificate error: " << keychain::statusNumber(status) << std::endl;
}

std::optional<X509Certificate> Certificate::setCertificate(const QByteArray &der, const QString &label)
{
    auto certificate = X509Certificate::fromDER(der);
    if (!certificate)
        return std::nullopt;
    KeychainAttributes attributes = certificateQuery(label);
    // The stored fingerprint is what deleteCertificate later matches on.
    attributes.fingerprint = certificate->fingerprint();
    const KeychainStatus status = m_keychain.add(attributes, certificate->der());
    if (status != KeychainStatus::Success && m_isDebugMode)
        std::cout << "[IKEv2] setCertificate error: " << keychain::statusNumber(status) << std::endl;
    return certificate;
}

void Certificate::setPassword(const QString &service, const QString &account, const QString &password)
{
    const KeychainAttributes attributes = passwordQuery(service, account);
    // The delete matches on the attributes alone, so an item holding an older
    // password is replaced too.
    m_keychain.remove(attributes);
    // The remove's status is ignored, because no item exists on a first install. Only the add
    // decides success.
    if (m_keychain.add(attributes, password.toUtf8()) != KeychainStatus::Success)
        throw IKEv2Error::keychainSetPassword();
}

std::optional<QByteArray> Certificate::getPasswordReference(const QString &service, const QString &account)
{
    KeychainItem item;
    if (m_keychain.find(passwordQuery(service, account), &item) != KeychainStatus::Success)
        throw IKEv2Error::keychainGetPassword();
    // A found item without a persistent reference gives none rather than a throw.
    if (item.persistentReference.isEmpty())
        return std::nullopt;
    return item.persistentReference;
}

} // namespace kx
