/*
 * Checks the two sources of an IKEv2Config's data: certificateData, which turns the cert text into
 * DER or nothing, and makeIKEv2Config, which builds a config from the web API's connection details
 * and the process's bundle identifier.
 */
#include "vpn/ikev2/IKEv2Config.h"

#include "api/models/session/ConnectModel.h"
#include "tests/vpn/ikev2/TestCertificate.h"
#include "tunnel/config/MainBundle.h"

#include <gtest/gtest.h>

using namespace kx;

TEST(IKEv2ConfigTest, CertificateDataReadsTheUsualFormsAndRejectsTheRest)
{
    const QByteArray pem = kxtest::makeCertificatePEM("Service CA");
    QString body = QString::fromLatin1(pem);
    body.remove(QStringLiteral("-----BEGIN CERTIFICATE-----"));
    body.remove(QStringLiteral("-----END CERTIFICATE-----"));
    // With the armour and newlines gone, body is one line of base64, and its decoding is the DER
    // every accepted form must yield.
    body.remove(QLatin1Char('\n'));
    const QByteArray der = QByteArray::fromBase64(body.toLatin1());

    struct Case {
        const char *name;
        QString text;
        bool decodes;
    };
    // In the padding case, a body of, say, 1200 characters (a multiple of four) is cut to 1199. In
    // the middle case, the ninth character is swapped for '='.
    const Case cases[] = {
        { "PEM, LF line ends", QString::fromLatin1(pem), true },
        { "PEM, CR LF line ends", QString::fromLatin1(pem).replace("\n", "\r\n"), true },
        { "bare base64 on one line", body, true },
        { "a space inside", QString::fromLatin1(pem).replace("\n", " \n"), false },
        { "a tab inside", QString::fromLatin1(pem).replace("\n", "\t\n"), false },
        { "missing padding", body.left(body.size() - (body.size() % 4 == 0 ? 1 : 0)), false },
        { "padding in the middle", body.left(8) + "=" + body.mid(9), false },
        { "character outside the alphabet", body.left(8) + "*" + body.mid(9), false },
        { "non-Latin text", QString::fromUtf8("인증서"), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IKEv2Config config;
        config.cert = c.text;
        const auto data = config.certificateData();
        EXPECT_EQ(data.has_value(), c.decodes);
        if (data) {
            EXPECT_EQ(*data, der);
        }
    }
}

TEST(IKEv2ConfigTest, MadeFromConnectionDetailsWithTheBundleIdentifier)
{
    const ConnectModel model { "203.0.113.7", "192.0.2.1", "", "", "PEM" };
    // With no bundle identifier set, no config is made.
    MainBundle::setIdentifier({});
    EXPECT_FALSE(makeIKEv2Config(model, "S1").has_value());

    MainBundle::setIdentifier("net.ZORVENTIAL.KELDRIXforMac");
    const auto config = makeIKEv2Config(model, "S1");
    // Cleared before the assertions, so a failing one cannot leave the identifier set for later
    // tests.
    MainBundle::setIdentifier({});
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->bundleID, QString("net.ZORVENTIAL.KELDRIXforMac"));
    // The subscription ID also serves as the VPN's name.
    EXPECT_EQ(config->vpnName, QString("S1"));
    EXPECT_EQ(config->subID, QString("S1"));
    EXPECT_EQ(config->publicIP, model.publicIP);
    EXPECT_EQ(config->serverIP, model.serverIP);
    // Empty credentials from the web API go in unchanged.
    EXPECT_TRUE(config->accessID.isEmpty());
    EXPECT_TRUE(config->accessPW.isEmpty());
    EXPECT_EQ(config->cert, model.cert);
}
