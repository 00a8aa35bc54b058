// The real keldrix-tunneld takes only personal-VPN configurations charon can
// be handed: a save that could never start is refused at once, and one that
// was stored before still lists but is refused at start with a readable reason.

#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/VPNStatus.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tests/tunneld/PersonalProfiles.h"
#include "tests/vpn/ikev2/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kx;
using namespace kx::personal;
using kxtest::runTask;

namespace {

// Each test gets its own HostFixture, which SetUp starts. Requests go through the fixture's
// client, and every profile carries the one CA this fixture generated.
class PersonalSaveTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops the test before its body runs, so no case runs against a host that
    // did not start.
    void SetUp() override { ASSERT_TRUE(host.start()); }

    /// What the application saves for a service: everything a start needs.
    PersonalProfile profile() const { return kxtest::startablePersonalProfile(m_ca); }

    // Runs the asynchronous client call to completion. A refused request comes back as a thrown
    // PlatformError, which failureOf relies on.
    QJsonObject call(const QString &name, const QJsonObject &body = {})
    {
        return runTask(host.client().call(name, body));
    }

    // Turns a thrown PlatformError into a value and returns nullopt when the call succeeded. This
    // lets a loop check many cases without stopping at the first refusal. Any other exception type
    // still propagates.
    std::optional<PlatformError> failureOf(const QString &name, const QJsonObject &body)
    {
        try {
            call(name, body);
        } catch (const PlatformError &error) {
            return error;
        }
        return std::nullopt;
    }

    // One PEM certificate per fixture, so the baseline and every changed profile name the same
    // authority. Only the CA cases differ from it.
    QByteArray m_ca = kxtest::makeCertificatePEM(QStringLiteral("Service CA"));
    kxtest::HostFixture host;
};

// Saves a startable profile as the baseline, then, for each case, applies one change to a fresh
// copy and saves it. Accepted saves must succeed. Refused ones must fail as configurationInvalid
// and leave the baseline loadable unchanged.
TEST_F(PersonalSaveTest, SaveRefusesWhatCharonCouldNeverBeHanded)
{
    using Change = std::function<void(PersonalProfile &)>;
    // Each builder returns a Change closure that captures its argument by value. The whole table
    // can then be built first and each entry applied later to its own fresh profile. The protocol
    // fields are reached through protocolConfiguration, which profile() always fills.
    const auto server = [](QString address) -> Change {
        return [address](PersonalProfile &p) { p.protocolConfiguration->serverAddress = address; };
    };
    const auto identity = [](QString id) -> Change {
        return [id](PersonalProfile &p) { p.protocolConfiguration->remoteIdentifier = id; };
    };
    const auto authority = [](QByteArray pem) -> Change {
        return [pem](PersonalProfile &p) { p.protocolConfiguration->certificateAuthority = pem; };
    };
    const auto user = [](QString name) -> Change {
        return [name](PersonalProfile &p) { p.protocolConfiguration->username = name; };
    };
    const auto name
        = [](QString text) -> Change { return [text](PersonalProfile &p) { p.localizedDescription = text; }; };
    // Turns on-demand on and fills in count default rules. The table uses it to probe the bound:
    // 32 rules are accepted and 33 are refused.
    const auto rules = [](int count) -> Change {
        return [count](PersonalProfile &p) {
            p.onDemandEnabled = true;
            p.onDemandRules = QList<hostlink::OnDemandRule>(count, hostlink::OnDemandRule {});
        };
    };
    const auto protocol = [](std::function<void(IKEv2ProtocolRecord &)> change) -> Change {
        return [change](PersonalProfile &p) { change(*p.protocolConfiguration); };
    };
    // Three labels of 63 'a' plus a dot each make 3 × 64 = 192 characters, and 61 'b' bring it to
    // 253. No label passes 63, so only the total length is at stake. Adding one 'b' makes 254 with
    // the last label at 62.
    QString longest;
    for (int i = 0; i < 3; ++i)
        longest += QString(63, QLatin1Char('a')) + QLatin1Char('.');
    longest += QString(61, QLatin1Char('b')); // 253 characters
    // The PEM with its first line, the BEGIN header, cut away: mid starts just past the first
    // newline. This gives a CA that keeps its base64 and END line but lacks its header.
    const QByteArray body = m_ca.mid(m_ca.indexOf('\n') + 1);

    // accepted defaults to false, so only the cases that must pass spell it out. Every other entry
    // is expected to be refused.
    struct Case {
        const char *name;
        Change change;
        bool accepted = false;
    };
    const Case cases[] = {
        { .name = "as the application saves it", .change = [](PersonalProfile &) {}, .accepted = true },
        { .name = "an IPv4 address", .change = server(QStringLiteral("192.0.2.1")), .accepted = true },
        { .name = "an IPv6 address", .change = server(QStringLiteral("2001:db8::1")), .accepted = true },
        { .name = "a name of 253 characters", .change = server(longest), .accepted = true },
        { .name = "a name of 254 characters", .change = server(longest + QLatin1Char('b')) },
        { .name = "70,000 characters", .change = server(QString(70000, QLatin1Char('a'))) },
        { .name = "a label of 64 characters",
            .change = server(QString(64, QLatin1Char('a')) + QStringLiteral(".test")) },
        { .name = "no server", .change = server(QString()) },
        { .name = "any host", .change = server(QStringLiteral("%any")) },
        { .name = "a range", .change = server(QStringLiteral("192.0.2.1-192.0.2.9")) },
        { .name = "a subnet", .change = server(QStringLiteral("192.0.2.0/24")) },
        { .name = "a list", .change = server(QStringLiteral("192.0.2.1,192.0.2.2")) },
        { .name = "two names", .change = server(QStringLiteral("vpn1.kx.test vpn2.kx.test")) },
        { .name = "a shortened IPv4 address", .change = server(QStringLiteral("10.1")) },
        { .name = "a name not in its ASCII form", .change = server(QStringLiteral("b\u00fccher.test")) },
        { .name = "an IPv6 address with a zone", .change = server(QStringLiteral("fe80::1%eth0")) },
        // charon reads the unspecified addresses as any address; broadcast and multicast are no one host.
        { .name = "IPv4 unspecified", .change = server(QStringLiteral("0.0.0.0")) },
        { .name = "IPv6 unspecified", .change = server(QStringLiteral("::")) },
        { .name = "IPv4-mapped unspecified", .change = server(QStringLiteral("::ffff:0.0.0.0")) },
        { .name = "broadcast", .change = server(QStringLiteral("255.255.255.255")) },
        { .name = "IPv4 multicast", .change = server(QStringLiteral("224.0.0.1")) },
        { .name = "IPv4-mapped multicast", .change = server(QStringLiteral("::ffff:239.1.2.3")) },
        { .name = "IPv6 multicast", .change = server(QStringLiteral("ff02::1")) },
        { .name = "remote identifier empty: the server's", .change = identity(QString()), .accepted = true },
        { .name = "remote identifier as a name",
            .change = identity(QStringLiteral("CN=vpn1.kx.test")),
            .accepted = true },
        { .name = "remote identifier: any", .change = identity(QStringLiteral("%any")) },
        { .name = "remote identifier: wildcard name", .change = identity(QStringLiteral("*.kx.test")) },
        { .name = "remote identifier: wildcard in a name", .change = identity(QStringLiteral("C=KR, CN=*")) },
        { .name = "remote identifier as an address",
            .change = identity(QStringLiteral("192.0.2.1")),
            .accepted = true },
        { .name = "remote identifier as user@host",
            .change = identity(QStringLiteral("vpn@vpn1.kx.test")),
            .accepted = true },
        // DER of CN=*: a wildcard in another spelling.
        { .name = "remote identifier: DER in hex",
            .change = identity(QStringLiteral("asn1dn:#300c310a300806035504030c012a")) },
        { .name = "remote identifier: bare hex", .change = identity(QStringLiteral("#300c310a300806035504030c012a")) },
        { .name = "remote identifier: hex in a name", .change = identity(QStringLiteral("CN=#0c012a")) },
        { .name = "remote identifier: typed", .change = identity(QStringLiteral("fqdn:vpn1.kx.test")) },
        { .name = "remote identifier: key id", .change = identity(QStringLiteral("@#cafe")) },
        { .name = "remote identifier: subnet", .change = identity(QStringLiteral("10.0.0.0/8")) },
        { .name = "remote identifier: range", .change = identity(QStringLiteral("10.0.0.1-10.0.0.9")) },
        { .name = "remote identifier: bidirectional control",
            .change = identity(QStringLiteral("vpn1.kx.test\u202e")) },
        // Every spelling charon (or inet_pton) reads as the unspecified address means any server.
        { .name = "remote identifier: IPv4 unspecified", .change = identity(QStringLiteral("0.0.0.0")) },
        { .name = "remote identifier: IPv6 unspecified", .change = identity(QStringLiteral("::")) },
        { .name = "remote identifier: IPv6 unspecified, long", .change = identity(QStringLiteral("0::0")) },
        { .name = "remote identifier: IPv6 unspecified, dotted", .change = identity(QStringLiteral("::0.0.0.0")) },
        { .name = "remote identifier: any IPv6", .change = identity(QStringLiteral("%any6")) },
        { .name = "remote identifier: a star", .change = identity(QStringLiteral("*")) },
        { .name = "remote identifier: broadcast", .change = identity(QStringLiteral("255.255.255.255")) },
        { .name = "remote identifier: IPv4 multicast", .change = identity(QStringLiteral("224.0.0.1")) },
        { .name = "remote identifier: IPv6 multicast", .change = identity(QStringLiteral("ff02::1")) },
        { .name = "remote identifier: @ and a host name",
            .change = identity(QStringLiteral("@vpn1.example.co.kr")),
            .accepted = true },
        { .name = "remote identifier: @ alone", .change = identity(QStringLiteral("@")) },
        // charon reads "{type}:" as the identity type by its number, before any other form: 0 is any.
        { .name = "remote identifier: numeric type, a name",
            .change = identity(QStringLiteral("{0}:CN=vpn1.kx.test")) },
        { .name = "remote identifier: numeric type, a=b", .change = identity(QStringLiteral("{0}:a=b")) },
        { .name = "remote identifier: @@ and a name", .change = identity(QStringLiteral("@@vpn1.kx.test")) },
        { .name = "user: any", .change = user(QStringLiteral("%any")) },
        { .name = "user: any IPv6", .change = user(QStringLiteral("%any6")) },
        { .name = "user: another % form", .change = user(QStringLiteral("%alice")) },
        { .name = "user: hex", .change = user(QStringLiteral("#616c696365")) },
        { .name = "user: wildcard", .change = user(QStringLiteral("al*ce")) },
        { .name = "user: line separator", .change = user(QStringLiteral("alice\u2028")) },
        { .name = "user: paragraph separator", .change = user(QStringLiteral("alice\u2029")) },
        { .name = "user: zero-width space", .change = user(QStringLiteral("ali\u200bce")) },
        { .name = "user: control", .change = user(QStringLiteral("alice\n")) },
        { .name = "user as an address", .change = user(QStringLiteral("alice@kx.test")), .accepted = true },
        // The user name owns the secret: no spelling of "any" and no typed form.
        { .name = "user: empty", .change = user(QString()) },
        { .name = "user: a star", .change = user(QStringLiteral("*")) },
        { .name = "user: IPv4 unspecified", .change = user(QStringLiteral("0.0.0.0")) },
        { .name = "user: IPv6 unspecified", .change = user(QStringLiteral("::")) },
        { .name = "user: IPv6 unspecified, long", .change = user(QStringLiteral("0::0")) },
        { .name = "user: IPv6 unspecified, dotted", .change = user(QStringLiteral("::0.0.0.0")) },
        { .name = "user: @ first", .change = user(QStringLiteral("@hong")) },
        { .name = "user: DER name in hex", .change = user(QStringLiteral("asn1dn:#300c310a300806035504030c012a")) },
        { .name = "user: typed in capitals", .change = user(QStringLiteral("ASN1DN:#300c310a300806035504030c012a")) },
        { .name = "user: general name", .change = user(QStringLiteral("asn1gn:#300c")) },
        { .name = "user: key id", .change = user(QStringLiteral("keyid:cafe")) },
        { .name = "user: typed host name", .change = user(QStringLiteral("fqdn:hong")) },
        { .name = "user: typed e-mail", .change = user(QStringLiteral("email:hong@example.co.kr")) },
        { .name = "user: typed RFC 822", .change = user(QStringLiteral("rfc822:hong@example.co.kr")) },
        { .name = "user: typed user FQDN", .change = user(QStringLiteral("userfqdn:hong@example.co.kr")) },
        { .name = "user: typed DNS", .change = user(QStringLiteral("Dns:hong")) },
        { .name = "user: typed IPv4", .change = user(QStringLiteral("ipv4:192.0.2.1")) },
        { .name = "user: typed IPv6", .change = user(QStringLiteral("ipv6:2001:db8::1")) },
        { .name = "user: typed subnet", .change = user(QStringLiteral("ipv4net:0.0.0.0/0")) },
        { .name = "user: numeric type, empty", .change = user(QStringLiteral("{0}:")) },
        { .name = "user: numeric type, a name", .change = user(QStringLiteral("{0}:hong")) },
        { .name = "user: numeric type in hex", .change = user(QStringLiteral("{0x0}:x")) },
        { .name = "user: numeric type 2, a star in hex", .change = user(QStringLiteral("{2}:#2a")) },
        { .name = "user: numeric type 3, a star in hex", .change = user(QStringLiteral("{3}:#2a")) },
        { .name = "user: plain", .change = user(QStringLiteral("hong")), .accepted = true },
        { .name = "user: e-mail", .change = user(QStringLiteral("hong@example.co.kr")), .accepted = true },
        { .name = "user: domain and name", .change = user(QStringLiteral("CORP\\hong")), .accepted = true },
        { .name = "user: Hangul", .change = user(QStringLiteral("\ud64d\uae38\ub3d9")), .accepted = true },
        { .name = "name: right-to-left override", .change = name(QStringLiteral("S1\u202eexe.txt")) },
        { .name = "name: line separator", .change = name(QStringLiteral("S1\u2028S2")) },
        { .name = "name: control", .change = name(QStringLiteral("S1\r")) },
        { .name = "name: format character beyond the BMP", .change = name(QStringLiteral("S1\U000E0041")) },
        { .name = "name in Korean", .change = name(QStringLiteral("\uc11c\uc6b8 1")), .accepted = true },
        { .name = "32 on-demand rules", .change = rules(32), .accepted = true },
        { .name = "33 on-demand rules", .change = rules(33) },
        { .name = "CA not PEM", .change = authority("PEM") },
        { .name = "CA without its header", .change = authority(body) },
        { .name = "CA not a certificate",
            .change = authority("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n") },
        { .name = "CA of two certificates", .change = authority(m_ca + m_ca) },
        { .name = "CA padded past its bound", .change = authority(m_ca + QByteArray(20000, '\n')) },
        { .name = "DPD 99", .change = protocol([](IKEv2ProtocolRecord &p) { p.deadPeerDetectionRate = 99; }) },
        { .name = "DPD below none", .change = protocol([](IKEv2ProtocolRecord &p) { p.deadPeerDetectionRate = -1; }) },
    };
    // Saved once before the loop. The same profile is both what a refused save must leave in place
    // and what the loop restores after any save that went through.
    const auto stored = profile();
    call(request::save, { { key::profile, stored.toJson() } });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh profile, so one case's change never carries into the next.
        auto changed = profile();
        c.change(changed);
        const auto failure = failureOf(request::save, { { key::profile, changed.toJson() } });
        // An accepted save replaces the baseline. Saving the baseline again keeps the load
        // comparison valid for the refused cases that follow.
        if (c.accepted) {
            EXPECT_FALSE(failure) << failure->what();
            call(request::save, { { key::profile, stored.toJson() } });
            continue;
        }
        // When a case meant to be refused is accepted, the test records the failure, restores the
        // baseline and skips the checks below. Those checks would otherwise dereference an empty
        // optional.
        EXPECT_TRUE(failure) << "accepted";
        if (!failure) {
            call(request::save, { { key::profile, stored.toJson() } });
            continue;
        }
        // The domain and code pin the refusal to the configuration itself, not to some other
        // failure of the call.
        EXPECT_TRUE(failure->is(VPNError::domain, VPNError::configurationInvalid)) << failure->what();
        // The refused save left the one before it in place.
        EXPECT_EQ(PersonalProfile::fromJson(call(request::load).value(key::profile).toObject()), stored);
    }
}

// A second client on the same socket stands for another view of the same user. It must get exactly
// one status event for each save and each removal made through the fixture's client.
TEST_F(PersonalSaveTest, AnotherViewOfTheUserSeesEverySaveAndRemoval)
{
    hostlink::HostClient viewer(host.socketPath());
    QList<VPNStatus> seen;
    // Only status events are collected; others are ignored. The lambda captures seen by reference,
    // which is safe because viewer is destroyed before seen at the end of the test.
    QObject::connect(&viewer, &hostlink::HostClient::eventReceived, [&](const QString &name, const QJsonObject &body) {
        if (name == event::status)
            seen.append(VPNStatus(body.value(QStringLiteral("status")).toInt()));
    });
    // Waiting for this reply means the viewer is connected before any change is made, so the first
    // save's event cannot be missed.
    runTask(viewer.call(request::status)); // connected and subscribed

    struct Step {
        const char *name;
        QString request;
        VPNStatus status;
    };
    // A save makes the configuration exist and a removal ends it; each is a change the viewer must see.
    const Step steps[] = {
        { "save", request::save, VPNStatus::disconnected },
        { "remove", request::remove, VPNStatus::invalid },
        { "save again", request::save, VPNStatus::disconnected },
        { "remove again", request::remove, VPNStatus::invalid },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // The count before the request lets each step judge only the events that this step's
        // request caused.
        const auto before = seen.size();
        call(step.request,
            step.request == request::save ? QJsonObject { { key::profile, profile().toJson() } } : QJsonObject {});
        // Waits up to three seconds for an event, then demands exactly one more. A duplicate
        // status event for a single change fails the step, and last() is read only when something
        // arrived.
        EXPECT_TRUE(kxtest::spinUntil([&] { return seen.size() > before; }, std::chrono::seconds(3)));
        EXPECT_EQ(seen.size(), before + 1);
        if (seen.size() > before)
            EXPECT_EQ(seen.last(), step.status);
    }
}

// Writes a rule-breaking profile straight into the store's file, bypassing save. It then checks
// that load still returns it without a damage mark, and that a start is refused with a message
// naming the broken field.
TEST_F(PersonalSaveTest, StoredConfigurationBreakingTheRulesListsAndIsRefusedAtStart)
{
    struct Case {
        const char *name;
        std::function<void(IKEv2ProtocolRecord &)> change;
        QString reason;
    };
    // The first case breaks two rules at once, the server address and the DPD rate. Its refusal
    // must still name the server address.
    const Case cases[] = {
        { .name = "server and dead peer detection",
            .change =
                [](IKEv2ProtocolRecord &p) {
                    p.serverAddress = QString(1000, QLatin1Char('a'));
                    p.deadPeerDetectionRate = 99;
                },
            .reason = QStringLiteral("server address") },
        { .name = "remote identifier: any, spelled as an address",
            .change = [](IKEv2ProtocolRecord &p) { p.remoteIdentifier = QStringLiteral("0::0"); },
            .reason = QStringLiteral("remote identifier") },
        { .name = "user: a DER name in hex",
            .change
            = [](IKEv2ProtocolRecord &p) { p.username = QStringLiteral("asn1dn:#300c310a300806035504030c012a"); },
            .reason = QStringLiteral("user name") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto broken = profile();
        // Only the protocol record changes, through the profile's protocolConfiguration, which
        // profile() always fills.
        c.change(*broken.protocolConfiguration);
        // Written as a save before these rules would have left it.
        QFile file(host.root() + QStringLiteral("/personal/%1.json").arg(::geteuid()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Compact JSON of the broken profile, in the same shape that toJson gives a save.
        file.write(QJsonDocument(broken.toJson()).toJson(QJsonDocument::Compact));
        file.close();

        // Load hands back exactly what was written, with no damage key. A stored profile that
        // breaks the save rules still lists as it is.
        const auto loaded = call(request::load);
        EXPECT_EQ(PersonalProfile::fromJson(loaded.value(key::profile).toObject()), broken);
        EXPECT_FALSE(loaded.contains(key::damage));

        // Any password will do, because the start must be refused over the configuration before
        // charon would be handed it.
        const auto failure = failureOf(request::start, { { key::password, QStringLiteral("pw") } });
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->is(VPNError::domain, VPNError::configurationInvalid)) << failure->what();
        EXPECT_TRUE(failure->message().contains(c.reason)) << failure->what();
        // The refused start leaves the status at disconnected, not in a connecting or other state.
        EXPECT_EQ(call(request::status).value(QStringLiteral("status")).toInt(), int(VPNStatus::disconnected));
    }
}

} // namespace
