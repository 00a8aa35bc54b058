/*
 * Installs IKEv2 certificates and passwords through Certificate into a real Secret Service
 * keychain, then reads them back with direct keychain queries. Before each test, SetUp asks the
 * keychain to remove items of both classes the tests write. Certificates are looked up by label,
 * which is the subscription ID given to config. Passwords are looked up by service, the bundle
 * identifier, and by account, the same subscription ID. The cases cover the accepted text forms,
 * bad text that must leave earlier items alone, replacement on a second install, password
 * references and what debug printing may show.
 */
#include "vpn/ikev2/Certificate.h"

#include "platform/keychain/SecretServiceKeychain.h"
#include "tests/vpn/ikev2/TestCertificate.h"
#include "vpn/ikev2/IKEv2Error.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::keychain;

namespace {

// Decodes the PEM with IKEv2Config's own parser, giving the DER the keychain should hold. Text the
// parser rejects yields an empty array.
QByteArray derOf(const QByteArray &pem)
{
    IKEv2Config c;
    c.cert = QString::fromLatin1(pem);
    return c.certificateData().value_or(QByteArray());
}

// Used both in every config and as the service attribute of the password queries.
const QString BundleID = QStringLiteral("net.ZORVENTIAL.KELDRIXforMac");

class CertificateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a session bus there is no Secret Service to talk to, so the test is skipped
        // rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a Secret Service: run through tests/support/with-secret-service.sh";
        // The query names only the item class, once per class the tests write.
        KeychainAttributes any;
        for (auto cls : { KeychainItemClass::GenericPassword, KeychainItemClass::Certificate }) {
            any.itemClass = cls;
            keychain.remove(any);
        }
    }

    // The result of make is dereferenced, so these fixed addresses, user and bundle identifier
    // must form a valid config.
    IKEv2Config config(const QString &subID, const QString &cert, const QString &password)
    {
        return *IKEv2Config::make(BundleID, subID, "203.0.113.7", "192.0.2.1", "alice", password, cert);
    }

    // The certificate items under a label, as DER.
    std::optional<QByteArray> certificateUnder(const QString &label)
    {
        KeychainAttributes query;
        query.itemClass = KeychainItemClass::Certificate;
        query.label = label;
        KeychainItem item;
        if (keychain.find(query, &item) != KeychainStatus::Success)
            return std::nullopt;
        return item.value;
    }

    std::optional<QByteArray> passwordOf(const QString &subID)
    {
        KeychainAttributes query;
        query.service = BundleID;
        query.account = subID;
        KeychainItem item;
        if (keychain.find(query, &item) != KeychainStatus::Success)
            return std::nullopt;
        return item.value;
    }

    // Unlike certificateUnder, this query also names the fingerprint, so it tells apart two
    // certificates stored under the same label. pem must be a valid certificate, since the result
    // of fromDER is dereferenced.
    bool hasCertificate(const QString &label, const QByteArray &pem)
    {
        KeychainAttributes query;
        query.itemClass = KeychainItemClass::Certificate;
        query.label = label;
        query.fingerprint = X509Certificate::fromDER(derOf(pem))->fingerprint();
        KeychainItem item;
        return keychain.find(query, &item) == KeychainStatus::Success;
    }

    SecretServiceKeychain keychain;
    // The false turns debug printing off, as the false case of DebugLinesNeverCarryThePassword
    // shows.
    Certificate certificates { false, keychain };
};

QString withCRLF(const QByteArray &pem)
{
    // Every LF becomes CR LF; for example, "ABC\n" becomes "ABC\r\n".
    return QString::fromLatin1(pem).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// Only the armour lines go; the newlines around the base64 body stay.
QString bareBase64(const QByteArray &pem)
{
    QString text = QString::fromLatin1(pem);
    text.remove(QStringLiteral("-----BEGIN CERTIFICATE-----"));
    text.remove(QStringLiteral("-----END CERTIFICATE-----"));
    return text;
}

} // namespace

TEST_F(CertificateTest, InstallsCertificateTextInEachUsualForm)
{
    const QByteArray pem = kxtest::makeCertificatePEM("Service CA");
    const QByteArray der = derOf(pem);
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        { "PEM with LF line ends", QString::fromLatin1(pem) },
        { "PEM with CR LF line ends", withCRLF(pem) },
        { "bare base64 without the armour lines", bareBase64(pem) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each form is installed over the previous one under the same subscription ID and must
        // leave the same DER and password.
        certificates.installCertificate(config("S1", c.text, "pw"));
        EXPECT_EQ(certificateUnder("S1"), der);
        EXPECT_EQ(passwordOf("S1"), QByteArray("pw"));
    }
}

TEST_F(CertificateTest, TextThatIsNotACertificateKeepsTheEarlierItems)
{
    const QByteArray pem = kxtest::makeCertificatePEM("Service CA");
    const QByteArray der = derOf(pem);
    // A valid install comes first, so the failing texts have something to leave in place.
    certificates.installCertificate(config("S1", QString::fromLatin1(pem), "old-pw"));

    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        { "not base64", QStringLiteral("-----BEGIN CERTIFICATE-----\nnot*base64!\n-----END CERTIFICATE-----\n") },
        { "base64 of something else", QString::fromLatin1(QByteArray("hello, not a certificate").toBase64()) },
        { "empty text", QString() },
        { "certificate cut short", QString::fromLatin1(der.left(der.size() / 2).toBase64()) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A rejected text must not throw, and must not write the new password either: the first
        // install's certificate and password both stay.
        EXPECT_NO_THROW(certificates.installCertificate(config("S1", c.text, "new-pw")));
        EXPECT_EQ(certificateUnder("S1"), der);
        EXPECT_EQ(passwordOf("S1"), QByteArray("old-pw"));
    }
}

TEST_F(CertificateTest, InstallingAgainLeavesOneItemOfEachWithTheLatestValues)
{
    const QByteArray first = kxtest::makeCertificatePEM("First CA");
    const QByteArray second = kxtest::makeCertificatePEM("Second CA");
    // Two installs of the same certificate, then a new one, then the first again under another
    // subscription ID, so replacement is checked per label.
    certificates.installCertificate(config("S1", QString::fromLatin1(first), "pw-1"));
    certificates.installCertificate(config("S1", QString::fromLatin1(first), "pw-2"));
    certificates.installCertificate(config("S1", QString::fromLatin1(second), "pw-3"));
    certificates.installCertificate(config("S2", QString::fromLatin1(first), "other"));

    EXPECT_FALSE(hasCertificate("S1", first)) << "the replaced certificate is still there";
    EXPECT_TRUE(hasCertificate("S1", second));
    EXPECT_TRUE(hasCertificate("S2", first));
    EXPECT_EQ(certificateUnder("S1"), derOf(second));
    EXPECT_EQ(passwordOf("S1"), QByteArray("pw-3"));
    EXPECT_EQ(passwordOf("S2"), QByteArray("other"));
}

TEST_F(CertificateTest, PasswordReferenceResolvesToTheLatestPassword)
{
    // The inner catch checks the error case and rethrows, so EXPECT_THROW still sees an
    // IKEv2Error.
    EXPECT_THROW(
        {
            try {
                certificates.getPasswordReference(BundleID, "never-installed");
            } catch (const IKEv2Error &error) {
                EXPECT_EQ(error.errorCase(), IKEv2Error::Case::keychainGetPassword);
                throw;
            }
        },
        IKEv2Error);

    // A non-ASCII password checks that the value survives the UTF-8 round trip through the
    // keychain.
    const QString password = QString::fromUtf8("비밀-pw");
    certificates.setPassword(BundleID, "S1", "first");
    certificates.setPassword(BundleID, "S1", password);
    // The reference is taken after the second setPassword and must resolve to it, not to "first".
    const auto reference = certificates.getPasswordReference(BundleID, "S1");
    ASSERT_TRUE(reference.has_value());
    KeychainItem item;
    ASSERT_EQ(keychain.findByReference(*reference, &item), KeychainStatus::Success);
    EXPECT_EQ(QString::fromUtf8(item.value), password);
}

TEST_F(CertificateTest, DebugLinesNeverCarryThePassword)
{
    const QByteArray pem = kxtest::makeCertificatePEM("Printed CA");
    struct Case {
        bool debug;
        bool expectLine;
    };
    // Debug off first, then on: the subject line appears only with debug set, and neither run may
    // print the password.
    for (const Case c : { Case { false, false }, Case { true, true } }) {
        SCOPED_TRACE(c.debug);
        Certificate printing(c.debug, keychain);
        testing::internal::CaptureStdout();
        printing.installCertificate(config("S1", QString::fromLatin1(pem), "hunter2-secret"));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("[IKEv2] subject:") != std::string::npos, c.expectLine) << out;
        EXPECT_EQ(out.find("hunter2-secret"), std::string::npos);
    }
}
