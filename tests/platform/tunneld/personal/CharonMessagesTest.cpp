/*
 * Tests CharonMessages, which turns a user's personal IKEv2 profile into charon's connection and
 * shared-secret messages and maps charon log lines to a PersonalVPNError. protocol() returns a
 * profile that passes every check, and each refusal case changes one field of it. The first test
 * walks the nested sections of the message built for user 1000. The last test feeds the log lines
 * of failed initiates to failure() and checks the code it picks.
 */
#include "platform/tunneld/personal/CharonMessages.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kx::tunneld;
using personal::IKEv2ProtocolRecord;
namespace PersonalVPNError = personal::PersonalVPNError;

namespace {

// The only accepted combination is shown here: authenticationMethod none with extended
// authentication on, a user name, and a CA certificate pinned for the server.
IKEv2ProtocolRecord protocol()
{
    IKEv2ProtocolRecord p;
    p.serverAddress = "192.0.2.1";
    p.remoteIdentifier = "192.0.2.1";
    p.username = QString("alice");
    p.passwordReference = "ref";
    p.authenticationMethod = IKEv2ProtocolRecord::none;
    p.useExtendedAuthentication = true;
    p.deadPeerDetectionRate = IKEv2ProtocolRecord::dpdHigh;
    // Expected back unchanged as the single entry of the remote section's cacerts list.
    p.certificateAuthority = QByteArray("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    return p;
}

} // namespace

TEST(CharonMessagesTest, ConnectionRequiresTheServerAddressAsIdentityAndPinsTheCA)
{
    // The user id 1000 names both the connection and its child "keldrix-personal-1000".
    const auto message = CharonMessages::loadConnection(1000, protocol());
    const auto *conn = message.section("keldrix-personal-1000");
    ASSERT_NE(conn, nullptr);
    // Multi-valued options must be lists, or charon discards the whole connection.
    EXPECT_EQ(conn->list("remote_addrs"), (QList<QByteArray> { "192.0.2.1" }));
    // The scalar accessor finds nothing under a key stored as a list, so lists and single values
    // are kept apart.
    EXPECT_FALSE(conn->value("remote_addrs").has_value());
    EXPECT_EQ(conn->list("vips"), (QList<QByteArray> { "0.0.0.0" }));
    EXPECT_EQ(conn->value("version"), QByteArray("2"));
    // dpdHigh becomes a dead peer detection delay of "10s".
    EXPECT_EQ(conn->value("dpd_delay"), QByteArray("10s"));
    ASSERT_NE(conn->section("remote"), nullptr);
    EXPECT_EQ(conn->section("remote")->value("auth"), QByteArray("pubkey"));
    EXPECT_EQ(conn->section("remote")->value("id"), QByteArray("192.0.2.1"));
    EXPECT_EQ(conn->section("remote")->list("cacerts"), (QList<QByteArray> { *protocol().certificateAuthority }));
    ASSERT_NE(conn->section("local"), nullptr);
    // Not plain "eap": the server would choose the method, EAP-GTC (the password in clear) among them.
    EXPECT_EQ(conn->section("local")->value("auth"), QByteArray("eap-mschapv2"));
    EXPECT_EQ(conn->section("local")->value("eap_id"), QByteArray("alice"));
    ASSERT_NE(conn->section("children"), nullptr);
    ASSERT_NE(conn->section("children")->section("keldrix-personal-1000"), nullptr);
    EXPECT_EQ(conn->section("children")->section("keldrix-personal-1000")->list("remote_ts"),
        (QList<QByteArray> { "0.0.0.0/0" }));

    // The shared secret is keyed to the connection's name; owners lists the EAP identity that uses
    // it.
    const auto secret = CharonMessages::loadSharedSecret(1000, "alice", "pw");
    EXPECT_EQ(secret.value("type"), QByteArray("EAP"));
    EXPECT_EQ(secret.value("id"), QByteArray("keldrix-personal-1000"));
    EXPECT_EQ(secret.list("owners"), (QList<QByteArray> { "alice" }));
}

// Every case must throw PlatformError with VPNError configurationInvalid; a profile that loads is
// reported as a failure.
TEST(CharonMessagesTest, RefusesProfilesCharonCouldNotUseSafely)
{
    struct Case {
        const char *name;
        std::function<void(IKEv2ProtocolRecord &)> change;
    };
    const Case cases[] = {
        { "no server address", [](auto &p) { p.serverAddress.clear(); } },
        { "no user name", [](auto &p) { p.username.reset(); } },
        { "empty user name", [](auto &p) { p.username = QString(); } },
        // Without a CA, every CA charon knows would be trusted.
        { "no CA certificate", [](auto &p) { p.certificateAuthority.reset(); } },
        { "certificate authentication", [](auto &p) { p.authenticationMethod = IKEv2ProtocolRecord::certificate; } },
        { "no extended authentication", [](auto &p) { p.useExtendedAuthentication = false; } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = protocol();
        c.change(p);
        try {
            // The returned message is discarded: only whether the call throws matters.
            CharonMessages::loadConnection(1000, p);
            ADD_FAILURE() << "accepted";
        } catch (const PlatformError &error) {
            EXPECT_TRUE(error.is(VPNError::domain, VPNError::configurationInvalid)) << error.what();
        }
    }
}

// Each case gives log lines and the code failure() must choose; the error's message must never be
// empty.
TEST(CharonMessagesTest, FailureNamesTheCauseTheLogShows)
{
    struct Case {
        const char *name;
        QStringList log;
        int code;
    };
    // Lines as charon 5.9 writes them during a failed initiate.
    const Case cases[] = {
        { "wrong password",
            { "establishing CHILD_SA keldrix-personal-0{1}", "received AUTHENTICATION_FAILED notify error",
                "EAP-MS-CHAPv2 failed with error ERROR_AUTHENTICATION_FAILURE: '(null)'",
                "received EAP_FAILURE, EAP authentication failed" },
            PersonalVPNError::authenticationFailed },
        { "server certificate from another CA",
            { "constraint check failed: peer not authenticated by CA 'C=XX, O=Stranger, CN=Stranger CA'",
                "generating INFORMATIONAL request 2 [ N(AUTH_FAILED) ]" },
            PersonalVPNError::serverCertificateUntrusted },
        { "server certificate without the address", { "no trusted RSA public key found for '192.0.2.1'" },
            PersonalVPNError::serverCertificateUntrusted },
        { "server refuses the identity",
            { "parsed IKE_AUTH response 1 [ N(AUTH_FAILED) ]", "received AUTHENTICATION_FAILED notify error" },
            PersonalVPNError::serverRefusedAuthentication },
        { "server silent",
            { "retransmit 2 of request with message ID 0", "giving up after 2 retransmits",
                "establishing IKE_SA failed, peer not responding" },
            PersonalVPNError::serverNotResponding },
        { "nothing recognisable", { "something else went wrong" }, PersonalVPNError::connectionFailed },
    };
    // The lines are matched by content, not by position. The "wrong password" log also holds the
    // AUTHENTICATION_FAILED notify that alone means serverRefusedAuthentication, so its EAP
    // failure lines must take precedence to give authenticationFailed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case passes the same final message, so only the log lines decide the code.
        const auto error = CharonMessages::failure(c.log, "establishing CHILD_SA 'keldrix-personal-0' failed");
        EXPECT_EQ(error.domain(), PersonalVPNError::domain);
        EXPECT_EQ(error.code(), c.code) << error.what();
        EXPECT_FALSE(error.message().isEmpty());
    }
}
