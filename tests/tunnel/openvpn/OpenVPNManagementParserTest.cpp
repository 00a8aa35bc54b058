#include "tunnel/openvpn/OpenVPNManagementParser.h"

#include "tunnel/openvpn/OpenVPNEventMap.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kx;
using Kind = OpenVPNManagementMessage::Kind;

namespace {

TEST(OpenVPNManagementParserTest, ReadsEachNotification)
{
    struct Case {
        const char *line;
        Kind kind;
        const char *name;
        const char *text;
    };
    const Case cases[] = {
        { ">STATE:1797408805,CONNECTED,SUCCESS,10.8.0.2,10.201.0.1,1194,,", Kind::state, "CONNECTED", "SUCCESS" },
        { ">STATE:1797408806,RECONNECTING,SIGUSR1,,,,,", Kind::state, "RECONNECTING", "SIGUSR1" },
        { ">LOG:1797408805,W,WARNING: a, b and c", Kind::log, "W", "WARNING: a, b and c" },
        { ">LOG:1797408805,I,Initialization Sequence Completed", Kind::log, "I", "Initialization Sequence Completed" },
        { ">FATAL:Cannot open TUN/TAP dev", Kind::fatal, "", "Cannot open TUN/TAP dev" },
        { ">HOLD:Waiting for hold release:0", Kind::hold, "", "Waiting for hold release:0" },
        { ">PASSWORD:Need 'Auth' username/password", Kind::passwordNeeded, "Auth", "username/password" },
        { ">PASSWORD:Need 'Private Key' password", Kind::passwordNeeded, "Private Key", "password" },
        { ">PASSWORD:Verification Failed: 'Auth'", Kind::passwordFailed, "Auth", "" },
        { ">PASSWORD:Auth-Token:secret-token", Kind::passwordOther, "", "" },
        { ">INFO:OpenVPN Management Interface Version 5", Kind::info, "", "OpenVPN Management Interface Version 5" },
        { ">BYTECOUNT:100,200", Kind::bytecount, "", "100,200" },
        { "SUCCESS: hold release succeeded", Kind::success, "", "hold release succeeded" },
        { "ERROR: signal 'SIGUSR1' is currently ignored", Kind::error, "", "signal 'SIGUSR1' is currently ignored" },
    };
    for (const auto &c : cases) {
        OpenVPNManagementParser parser;
        const auto message = parser.feed(QString::fromUtf8(c.line));
        ASSERT_TRUE(message) << c.line;
        EXPECT_EQ(message->kind, c.kind) << c.line;
        EXPECT_EQ(message->name, QString::fromUtf8(c.name)) << c.line;
        EXPECT_EQ(message->text, QString::fromUtf8(c.text)) << c.line;
    }
}

TEST(OpenVPNManagementParserTest, AnUpDownBlockIsOneMessageAtItsEnd)
{
    OpenVPNManagementParser parser;
    EXPECT_FALSE(parser.feed(QStringLiteral(">UPDOWN:UP")));
    EXPECT_FALSE(parser.feed(QStringLiteral(">UPDOWN:ENV,dev=kxtun0")));
    EXPECT_FALSE(parser.feed(QStringLiteral(">UPDOWN:ENV,foreign_option_1=dhcp-option DNS 10.8.0.1")));
    EXPECT_FALSE(parser.feed(QStringLiteral(">UPDOWN:ENV,X509_0_CN=a=b")));
    const auto message = parser.feed(QStringLiteral(">UPDOWN:ENV,END"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->kind, Kind::updown);
    EXPECT_EQ(message->name, QStringLiteral("UP"));
    EXPECT_EQ(message->environment.value(QStringLiteral("dev")), QStringLiteral("kxtun0"));
    EXPECT_EQ(
        message->environment.value(QStringLiteral("foreign_option_1")), QStringLiteral("dhcp-option DNS 10.8.0.1"));
    EXPECT_EQ(message->environment.value(QStringLiteral("X509_0_CN")), QStringLiteral("a=b"));
    // A stray ENV line outside a block is dropped, not taken for a new block.
    EXPECT_FALSE(parser.feed(QStringLiteral(">UPDOWN:ENV,END")));
}

TEST(OpenVPNManagementParserTest, QuotesArgumentsAndRefusesLineBreaks)
{
    struct Case {
        const char *argument;
        const char *quoted;
    };
    const Case cases[] = {
        { "u1", "\"u1\"" },
        { "p\"w\\ 1", "\"p\\\"w\\\\ 1\"" },
        { "", "\"\"" },
        { "비밀", "\"비밀\"" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenVPNManagementParser::quote(QString::fromUtf8(c.argument)), QByteArray(c.quoted)) << c.argument;
    for (const char *bad : { "a\nsignal SIGTERM", "a\rb" })
        EXPECT_THROW(OpenVPNManagementParser::quote(QString::fromUtf8(bad)), std::invalid_argument) << bad;
}

TEST(OpenVPNEventMapTest, StatesMapToAdapterEvents)
{
    using E = OpenVPNAdapterEvent;
    struct Case {
        const char *state;
        std::optional<E> event;
    };
    const Case cases[] = {
        { "CONNECTING", E::connecting },
        { "TCP_CONNECT", E::connecting },
        { "WAIT", E::wait },
        { "AUTH", E::unknown },
        { "AUTH_PENDING", E::authPending },
        { "RESOLVE", E::resolve },
        { "GET_CONFIG", E::getConfig },
        { "ASSIGN_IP", E::assignIP },
        { "ADD_ROUTES", E::addRoutes },
        { "RECONNECTING", E::reconnecting },
        { "SOMETHING_NEW", E::unknown },
        { "CONNECTED", std::nullopt },
        { "EXITING", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(openVPNEventForState(QString::fromUtf8(c.state)), c.event) << c.state;
}

} // namespace
