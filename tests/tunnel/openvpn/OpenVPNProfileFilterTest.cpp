#include "tunnel/openvpn/OpenVPNProfileFilter.h"

#include "tunnel/openvpn/OpenVPNAdapterError.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

const char *const kGoodProfile = "client\n"
                                 "dev tun\n"
                                 "proto udp\n"
                                 "remote 10.201.0.1 1194\n"
                                 "# a comment\n"
                                 "; another\n"
                                 "nobind\r\n"
                                 "remote-cert-tls server\n"
                                 "auth-user-pass\n"
                                 "<ca>\n-----BEGIN CERTIFICATE-----\nMIIBcapart\n-----END CERTIFICATE-----\n</ca>\n"
                                 "<tls-crypt>\nkeybody\n</tls-crypt>\n";

struct RefusedCase {
    const char *name;
    const char *line;
};

class RefusedDirective : public testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedDirective, IsAConfigurationError)
{
    const QByteArray profile = QByteArray(kGoodProfile) + GetParam().line + "\n";
    try {
        OpenVPNProfileFilter::filter(profile);
        FAIL() << "accepted: " << GetParam().line;
    } catch (const OpenVPNAdapterError &error) {
        EXPECT_EQ(error.code(), OpenVPNAdapterError::Code::configurationRefused);
        EXPECT_FALSE(error.message().contains(QLatin1String("MIIB"))) << "an error must not quote key material";
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RefusedDirective,
    testing::Values(RefusedCase { "up", "up /bin/sh" }, RefusedCase { "down", "down /bin/sh" },
        RefusedCase { "routeUp", "route-up /tmp/x" }, RefusedCase { "plugin", "plugin /lib/evil.so" },
        RefusedCase { "scriptSecurity", "script-security 2" }, RefusedCase { "management", "management 0.0.0.0 7505" },
        RefusedCase { "managementHold", "management-hold" }, RefusedCase { "log", "log /etc/passwd" },
        RefusedCase { "logAppend", "log-append /tmp/x" }, RefusedCase { "status", "status /tmp/x" },
        RefusedCase { "writepid", "writepid /tmp/x" }, RefusedCase { "config", "config /etc/other.conf" },
        RefusedCase { "cd", "cd /" }, RefusedCase { "chroot", "chroot /" },
        RefusedCase { "setenv", "setenv PATH /tmp" }, RefusedCase { "ipchange", "ipchange /bin/sh" },
        RefusedCase { "tlsVerify", "tls-verify /bin/sh" },
        RefusedCase { "authUserPassFile", "auth-user-pass /etc/shadow" },
        RefusedCase { "caFile", "ca /etc/ssl/ca.pem" }, RefusedCase { "keyFile", "key /root/key.pem" },
        RefusedCase { "tlsAuthFile", "tls-auth /root/ta.key 1" }, RefusedCase { "quotedUp", "\"up\" /bin/sh" },
        RefusedCase { "dashedUp", "--up /bin/sh" }, RefusedCase { "daemon", "daemon" },
        RefusedCase { "iproute", "iproute /bin/sh" }, RefusedCase { "unknownBlock", "<dh>\nx\n</dh>" },
        RefusedCase { "unclosedBlock", "<key>\nnever closed" },
        RefusedCase { "upInConnection", "<connection>\nremote a 1\nup /bin/sh\n</connection>" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OpenVPNProfileFilterTest, KeepsAllowedDirectivesAndInlineBlocksAndDropsComments)
{
    const auto result = OpenVPNProfileFilter::filter(kGoodProfile);
    const QString text = QString::fromUtf8(result.text);
    EXPECT_TRUE(text.contains(QLatin1String("remote 10.201.0.1 1194\n")));
    EXPECT_TRUE(text.contains(QLatin1String("nobind\n"))) << "a CRLF line ending is dropped";
    EXPECT_TRUE(text.contains(QLatin1String("<ca>\n-----BEGIN CERTIFICATE-----\nMIIBcapart\n")));
    EXPECT_TRUE(text.contains(QLatin1String("<tls-crypt>\nkeybody\n</tls-crypt>\n")));
    EXPECT_FALSE(text.contains(QLatin1String("comment")));
    EXPECT_FALSE(result.autologin);
}

TEST(OpenVPNProfileFilterTest, AutologinWhenNoUserNameAndPasswordAreAsked)
{
    struct Case {
        const char *profile;
        bool autologin;
        bool passphrase;
    };
    const Case cases[] = {
        { "client\nremote a 1\n", true, false },
        { "client\nremote a 1\nauth-user-pass\n", false, false },
        { "client\nremote a 1\n# auth-user-pass\n", true, false },
        { "client\nremote a 1\n<key>\n-----BEGIN ENCRYPTED PRIVATE KEY-----\nx\n</key>\n", true, true },
    };
    for (const auto &c : cases) {
        const auto result = OpenVPNProfileFilter::filter(c.profile);
        EXPECT_EQ(result.autologin, c.autologin) << c.profile;
        EXPECT_EQ(result.privateKeyPassphrase, c.passphrase) << c.profile;
    }
}

TEST(OpenVPNProfileFilterTest, AProfileWithoutAServerIsRefused)
{
    for (const char *profile : { "", "client\nauth-user-pass\n", "client\n# remote a 1\n" })
        EXPECT_THROW(OpenVPNProfileFilter::filter(profile), OpenVPNAdapterError) << profile;
}

TEST(OpenVPNProfileFilterTest, TokenizesLikeOpenVPN)
{
    struct Case {
        const char *line;
        QStringList words;
    };
    const Case cases[] = {
        { "remote  a.b 1194 udp", { "remote", "a.b", "1194", "udp" } },
        { "verify-x509-name \"CN=a b\" name", { "verify-x509-name", "CN=a b", "name" } },
        { "x 'a\\b' \"c\\\"d\"", { "x", "a\\b", "c\"d" } },
        { "\"up\" /bin/sh", { "up", "/bin/sh" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenVPNProfileFilter::tokenize(QString::fromUtf8(c.line)), c.words) << c.line;
}

} // namespace
