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
    std::string text;
};

class RefusedProfile : public testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedProfile, IsAConfigurationError)
{
    const QByteArray profile = QByteArray(kGoodProfile) + QByteArray::fromStdString(GetParam().text) + "\n";
    try {
        OpenVPNProfileFilter::filter(profile);
        FAIL() << "accepted: " << GetParam().text;
    } catch (const OpenVPNAdapterError &error) {
        EXPECT_EQ(error.code(), OpenVPNAdapterError::Code::configurationRefused);
        EXPECT_FALSE(error.message().contains(QLatin1String("MIIB"))) << "an error must not quote key material";
    }
}

const std::string kLongBody(255, 'A');

INSTANTIATE_TEST_SUITE_P(Directives, RefusedProfile,
    testing::Values(RefusedCase { "up", "up /bin/sh" }, RefusedCase { "down", "down /bin/sh" },
        RefusedCase { "routeUp", "route-up /tmp/x" }, RefusedCase { "plugin", "plugin /lib/evil.so" },
        RefusedCase { "scriptSecurity", "script-security 2" }, RefusedCase { "management", "management 0.0.0.0 7505" },
        RefusedCase { "managementHold", "management-hold" }, RefusedCase { "log", "log /etc/passwd" },
        RefusedCase { "logAppend", "log-append /tmp/x" }, RefusedCase { "status", "status /tmp/x" },
        RefusedCase { "writepid", "writepid /tmp/x" }, RefusedCase { "config", "config /etc/other.conf" },
        RefusedCase { "cd", "cd /" }, RefusedCase { "chroot", "chroot /" },
        RefusedCase { "setenvPath", "setenv PATH /tmp" }, RefusedCase { "ipchange", "ipchange /bin/sh" },
        RefusedCase { "tlsVerify", "tls-verify /bin/sh" },
        RefusedCase { "authUserPassFile", "auth-user-pass /etc/shadow" },
        RefusedCase { "caFile", "ca /etc/ssl/ca.pem" }, RefusedCase { "keyFile", "key /root/key.pem" },
        RefusedCase { "caInlineWord", "ca [inline]" }, RefusedCase { "tlsAuthFile", "tls-auth /root/ta.key 1" },
        RefusedCase { "daemon", "daemon" }, RefusedCase { "iproute", "iproute /bin/sh" },
        RefusedCase { "providers", "providers /tmp/x.so" }, RefusedCase { "engine", "engine /tmp/x.so" },
        RefusedCase { "pkcs11", "pkcs11-providers /tmp/x.so" }, RefusedCase { "askpass", "askpass /etc/x" },
        RefusedCase { "upperCasePlugin", "PLUGIN /tmp/x.so" },
        // A profile does not choose local addresses, ports, marks or devices.
        RefusedCase { "lport", "lport 53" }, RefusedCase { "local", "local 127.0.0.1" }, RefusedCase { "bind", "bind" },
        RefusedCase { "mark", "mark 51820" }, RefusedCase { "bindDev", "bind-dev eth0" },
        RefusedCase { "devNode", "dev-node /dev/net/tun" }, RefusedCase { "httpProxy", "http-proxy 127.0.0.1 3128" },
        RefusedCase { "socksProxy", "socks-proxy 127.0.0.1 1080" }),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Spellings, RefusedProfile,
    testing::Values(RefusedCase { "quotedUp", "\"up\" /bin/sh" }, RefusedCase { "dashedUp", "--up /bin/sh" },
        RefusedCase { "quotedAndGlued", "\"plugin\"/tmp/x.so" }, RefusedCase { "tabbed", "plugin\t/tmp/x.so" },
        RefusedCase { "indented", " \t plugin /tmp/x.so" }, RefusedCase { "setenvOptUp", "setenv opt up /bin/sh" },
        RefusedCase { "setenvOptPlugin", "setenv opt plugin /tmp/x.so" },
        RefusedCase { "setenvTooMany", "setenv UV_A b c" }, RefusedCase { "strayBackslash", "verb 3\\x" },
        RefusedCase { "openQuote", "verb \"3" }, RefusedCase { "openSingleQuote", "verb '3" },
        RefusedCase { "seventeenWords", "remote a 1 udp a a a a a a a a a a a a a" },
        RefusedCase { "longComment", "# " + std::string(300, 'x') },
        RefusedCase { "lineOf251", "verb 3 #" + std::string(243, 'x') },
        RefusedCase { "controlInQuotes", "verify-x509-name \"a\x01\" name" }),
    [](const auto &info) { return std::string(info.param.name); });

// openvpn ends an inline block at the first line that begins with its end tag
// after white space, and reads block lines in pieces of 255 bytes.
INSTANTIATE_TEST_SUITE_P(Blocks, RefusedProfile,
    testing::Values(RefusedCase { "endTagWithSuffix", "<ca>\nx\n</ca>x\nplugin /tmp/x.so\n<ca>\ny\n</ca>" },
        RefusedCase { "endTagWithComment", "<ca>\nx\n</ca> # end\nplugin /tmp/x.so\n<ca>\ny\n</ca>" },
        RefusedCase { "longLineThenEndTag", "<ca>\n" + kLongBody + "</ca>\nplugin /tmp/x.so\n<ca>\ny\n</ca>" },
        RefusedCase { "otherEndTag", "<ca>\nx\n</cax>\n</ca>" },
        RefusedCase { "endTagOfAnotherBlock", "<ca>\nx\n</key>\n</ca>" }, RefusedCase { "endTagAtTopLevel", "</ca>" },
        RefusedCase { "unknownBlock", "<dh>\nx\n</dh>" }, RefusedCase { "quotedUnknownBlock", "\"<dh>\"\nx\n</dh>" },
        RefusedCase { "dashedUnknownBlock", "--<secret>\nx\n</secret>" }, RefusedCase { "emptyTag", "<>\nx\n</>" },
        RefusedCase { "upperCaseTag", "<CA>\nx\n</CA>" },
        RefusedCase { "credentialsBlock", "<auth-user-pass>\nu\np\n</auth-user-pass>" },
        RefusedCase { "unclosedBlock", "<key>\nnever closed" },
        RefusedCase { "upInConnection", "<connection>\nremote a 1\nup /bin/sh\n</connection>" },
        RefusedCase { "localInConnection", "<connection>\nremote a 1\nlport 53\n</connection>" },
        RefusedCase { "blockInConnection", "<connection>\nremote a 1\n<ca>\nx\n</ca>\n</connection>" },
        RefusedCase { "connectionEndWithSuffix", "<connection>\nremote a 1\n</connection>x" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OpenVPNProfileFilterTest, WritesEveryDirectiveAnewAndKeepsBlocksAsTheyAre)
{
    const auto result = OpenVPNProfileFilter::filter(kGoodProfile);
    EXPECT_EQ(result.text,
        "nobind\n"
        "client\n"
        "dev \"tun\"\n"
        "proto \"udp\"\n"
        "remote \"10.201.0.1\" \"1194\"\n"
        "remote-cert-tls \"server\"\n"
        "auth-user-pass\n"
        "<ca>\n-----BEGIN CERTIFICATE-----\nMIIBcapart\n-----END CERTIFICATE-----\n</ca>\n"
        "<tls-crypt>\nkeybody\n</tls-crypt>\n");
    EXPECT_FALSE(result.autologin);
}

TEST(OpenVPNProfileFilterTest, ReadsLinesAsOpenVPNDoes)
{
    struct Case {
        const char *input;
        const char *output; // after the "nobind" line and "remote a 1"
    };
    const Case cases[] = { { "--verb 3", "verb \"3\"\n" }, { "\"verb\" '3'", "verb \"3\"\n" },
        { "verb 3 # three", "verb \"3\"\n" }, { "verb 3;three", "verb \"3;three\"\n" },
        { "verify-x509-name \"CN=a b\\\"c\" name", "verify-x509-name \"CN=a b\\\"c\" \"name\"\n" },
        { "verify-x509-name 'C:\\x' name", "verify-x509-name \"C:\\\\x\" \"name\"\n" },
        { "verify-x509-name a\\ b name", "verify-x509-name \"a b\" \"name\"\n" },
        { "\xEF\xBB\xBFverb 3", nullptr }, // a byte-order mark only at the very start
        { "\t verb\v3\f\r", "verb \"3\"\n" }, { "<ca>\n x\n\t </ca>  \r", "<ca>\n x\n</ca>\n" },
        { "<ca> # inline\nx\n</ca>", "<ca>\nx\n</ca>\n" }, { "\"<ca>\"\nx\n</ca>", "<ca>\nx\n</ca>\n" },
        { "--<ca>\nx\n</ca>", "<ca>\nx\n</ca>\n" }, { "<ca>\n<key>\n</ca>", "<ca>\n<key>\n</ca>\n" },
        { "<ca>\nx\r\r\n</ca>", "<ca>\nx\n</ca>\n" },
        { "<connection>\nremote b 2 # two\nnobind\n</connection>",
            "<connection>\nremote \"b\" \"2\"\n</connection>\n" },
        { "port 1194\nnobind\nnobind", "port \"1194\"\n" } };
    for (const auto &c : cases) {
        const QByteArray profile = "remote a 1\n" + QByteArray(c.input) + "\n";
        if (!c.output) {
            EXPECT_THROW(OpenVPNProfileFilter::filter(profile), OpenVPNAdapterError) << c.input;
            continue;
        }
        EXPECT_EQ(OpenVPNProfileFilter::filter(profile).text, "nobind\nremote \"a\" \"1\"\n" + QByteArray(c.output))
            << c.input;
    }
    EXPECT_EQ(OpenVPNProfileFilter::filter("\xEF\xBB\xBFremote a 1").text, "nobind\nremote \"a\" \"1\"\n");
}

TEST(OpenVPNProfileFilterTest, JudgesSetenvOptAsTheOptionItNames)
{
    struct Case {
        const char *input;
        const char *output; // nullptr: refused
    };
    const Case cases[] = { { "setenv opt block-outside-dns # Prevent Windows 10 DNS leak", "" },
        { "block-outside-dns", "" }, { "setenv opt some-future-option 1", "" }, { "setenv opt", "" },
        { "setenv opt --up /bin/sh", "" }, // openvpn does not take the dashes off the named option
        { "setenv opt tun-mtu 1400", "setenv opt tun-mtu \"1400\"\n" },
        { "ignore-unknown-option block-outside-dns", "ignore-unknown-option \"block-outside-dns\"\n" },
        { "ignore-unknown-option future-a future-b\nfuture-b 1", "ignore-unknown-option \"future-a\" \"future-b\"\n" },
        { "future-b 1\nignore-unknown-option future-b", nullptr }, { "ignore-unknown-option up\nup /bin/sh", nullptr },
        { "setenv FORWARD_COMPATIBLE 1", "setenv \"FORWARD_COMPATIBLE\" \"1\"\n" },
        { "setenv UV_SITE seoul", "setenv \"UV_SITE\" \"seoul\"\n" }, { "setenv opt up /bin/sh", nullptr },
        { "setenv opt lport 53", nullptr }, { "setenv opt ca /etc/ssl/ca.pem", nullptr },
        { "setenv opt auth-user-pass /etc/shadow", nullptr }, { "setenv PATH /tmp", nullptr } };
    for (const auto &c : cases) {
        const QByteArray profile = "remote a 1\n" + QByteArray(c.input) + "\n";
        if (!c.output) {
            EXPECT_THROW(OpenVPNProfileFilter::filter(profile), OpenVPNAdapterError) << c.input;
            continue;
        }
        EXPECT_EQ(OpenVPNProfileFilter::filter(profile).text, "nobind\nremote \"a\" \"1\"\n" + QByteArray(c.output))
            << c.input;
    }
    EXPECT_FALSE(OpenVPNProfileFilter::filter("remote a 1\nsetenv opt auth-user-pass\n").autologin);
}

TEST(OpenVPNProfileFilterTest, AutologinWhenNoUserNameAndPasswordAreAsked)
{
    struct Case {
        const char *profile;
        bool autologin;
        bool passphrase;
    };
    const Case cases[]
        = { { "client\nremote a 1\n", true, false }, { "client\nremote a 1\nauth-user-pass\n", false, false },
              { "client\nremote a 1\n# auth-user-pass\n", true, false },
              { "client\nremote a 1\n<key>\n-----BEGIN ENCRYPTED PRIVATE KEY-----\nx\n</key>\n", true, true } };
    for (const auto &c : cases) {
        const auto result = OpenVPNProfileFilter::filter(c.profile);
        EXPECT_EQ(result.autologin, c.autologin) << c.profile;
        EXPECT_EQ(result.privateKeyPassphrase, c.passphrase) << c.profile;
    }
}

TEST(OpenVPNProfileFilterTest, AProfileWithoutAServerIsRefused)
{
    for (const char *profile :
        { "", "client\nauth-user-pass\n", "client\n# remote a 1\n", "<ca>\nremote a 1\n</ca>\n" })
        EXPECT_THROW(OpenVPNProfileFilter::filter(profile), OpenVPNAdapterError) << profile;
}

TEST(OpenVPNProfileFilterTest, TokenizesLikeOpenVPN)
{
    struct Case {
        const char *line;
        std::optional<QByteArrayList> words;
    };
    const Case cases[] = { { "remote  a.b 1194 udp", QByteArrayList { "remote", "a.b", "1194", "udp" } },
        { "verify-x509-name \"CN=a b\" name", QByteArrayList { "verify-x509-name", "CN=a b", "name" } },
        { "x 'a\\b' \"c\\\"d\"", QByteArrayList { "x", "a\\b", "c\"d" } },
        { "\"up\"/bin/sh", QByteArrayList { "up", "/bin/sh" } }, { "a#b #c", QByteArrayList { "a#b" } },
        { "\\#x", QByteArrayList {} }, { "\"\" x", QByteArrayList { "", "x" } }, { "a\\ b", QByteArrayList { "a b" } },
        { "a\\b", std::nullopt }, { "a \"b", std::nullopt }, { "a \\'b'", std::nullopt }, { "a\\", std::nullopt } };
    for (const auto &c : cases)
        EXPECT_EQ(OpenVPNProfileFilter::tokenize(c.line), c.words) << c.line;
}

} // namespace
