// The real keldrix-tunneld takes only personal-VPN configurations charon can
// be handed: a save that could never start is refused at once, and one that
// was stored before still lists but is refused at start with a readable reason.

#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/VPNStatus.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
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

class PersonalSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.start()); }

    /// What the application saves for a service: everything a start needs.
    PersonalProfile profile() const
    {
        IKEv2ProtocolRecord protocol;
        protocol.serverAddress = QStringLiteral("vpn1.kx.test");
        protocol.remoteIdentifier = protocol.serverAddress;
        protocol.username = QStringLiteral("alice");
        protocol.authenticationMethod = IKEv2ProtocolRecord::none;
        protocol.useExtendedAuthentication = true;
        protocol.deadPeerDetectionRate = IKEv2ProtocolRecord::dpdHigh;
        protocol.certificateAuthority = m_ca;
        PersonalProfile profile;
        profile.localizedDescription = QStringLiteral("S1");
        profile.enabled = true;
        profile.protocolConfiguration = protocol;
        return profile;
    }

    QJsonObject call(const QString &name, const QJsonObject &body = {})
    {
        return runTask(host.client().call(name, body));
    }

    std::optional<PlatformError> failureOf(const QString &name, const QJsonObject &body)
    {
        try {
            call(name, body);
        } catch (const PlatformError &error) {
            return error;
        }
        return std::nullopt;
    }

    QByteArray m_ca = kxtest::makeCertificatePEM(QStringLiteral("Service CA"));
    kxtest::HostFixture host;
};

TEST_F(PersonalSaveTest, SaveRefusesWhatCharonCouldNeverBeHanded)
{
    using Change = std::function<void(IKEv2ProtocolRecord &)>;
    const auto server
        = [](QString address) -> Change { return [address](IKEv2ProtocolRecord &p) { p.serverAddress = address; }; };
    const auto identity
        = [](QString id) -> Change { return [id](IKEv2ProtocolRecord &p) { p.remoteIdentifier = id; }; };
    const auto authority
        = [](QByteArray pem) -> Change { return [pem](IKEv2ProtocolRecord &p) { p.certificateAuthority = pem; }; };
    QString longest;
    for (int i = 0; i < 3; ++i)
        longest += QString(63, QLatin1Char('a')) + QLatin1Char('.');
    longest += QString(61, QLatin1Char('b')); // 253 characters
    const QByteArray body = m_ca.mid(m_ca.indexOf('\n') + 1);

    struct Case {
        const char *name;
        Change change;
        bool accepted = false;
    };
    const Case cases[] = {
        { .name = "as the application saves it", .change = [](IKEv2ProtocolRecord &) {}, .accepted = true },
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
        { .name = "remote identifier empty: the server's", .change = identity(QString()), .accepted = true },
        { .name = "remote identifier as a name",
            .change = identity(QStringLiteral("CN=vpn1.kx.test")),
            .accepted = true },
        { .name = "remote identifier: any", .change = identity(QStringLiteral("%any")) },
        { .name = "remote identifier: wildcard name", .change = identity(QStringLiteral("*.kx.test")) },
        { .name = "remote identifier: wildcard in a name", .change = identity(QStringLiteral("C=KR, CN=*")) },
        { .name = "CA not PEM", .change = authority("PEM") },
        { .name = "CA without its header", .change = authority(body) },
        { .name = "CA not a certificate",
            .change = authority("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n") },
        { .name = "CA of two certificates", .change = authority(m_ca + m_ca) },
        { .name = "CA padded past its bound", .change = authority(m_ca + QByteArray(20000, '\n')) },
        { .name = "DPD 99", .change = [](IKEv2ProtocolRecord &p) { p.deadPeerDetectionRate = 99; } },
        { .name = "DPD below none", .change = [](IKEv2ProtocolRecord &p) { p.deadPeerDetectionRate = -1; } },
    };
    const auto stored = profile();
    call(request::save, { { key::profile, stored.toJson() } });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = profile();
        c.change(*changed.protocolConfiguration);
        const auto failure = failureOf(request::save, { { key::profile, changed.toJson() } });
        if (c.accepted) {
            EXPECT_FALSE(failure) << failure->what();
            call(request::save, { { key::profile, stored.toJson() } });
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->is(VPNError::domain, VPNError::configurationInvalid)) << failure->what();
        // The refused save left the one before it in place.
        EXPECT_EQ(PersonalProfile::fromJson(call(request::load).value(key::profile).toObject()), stored);
    }
}

TEST_F(PersonalSaveTest, StoredConfigurationBreakingTheRulesListsAndIsRefusedAtStart)
{
    auto broken = profile();
    broken.protocolConfiguration->serverAddress = QString(70000, QLatin1Char('a'));
    broken.protocolConfiguration->deadPeerDetectionRate = 99;
    // Written as a save before these rules would have left it.
    QFile file(host.root() + QStringLiteral("/personal/%1.json").arg(::geteuid()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(broken.toJson()).toJson(QJsonDocument::Compact));
    file.close();

    const auto loaded = call(request::load);
    EXPECT_EQ(PersonalProfile::fromJson(loaded.value(key::profile).toObject()), broken);
    EXPECT_FALSE(loaded.contains(key::damage));

    const auto failure = failureOf(request::start, { { key::password, QStringLiteral("pw") } });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->is(VPNError::domain, VPNError::configurationInvalid)) << failure->what();
    EXPECT_TRUE(failure->message().contains(QStringLiteral("server address"))) << failure->what();
    EXPECT_EQ(call(request::status).value(QStringLiteral("status")).toInt(), int(VPNStatus::disconnected));
}

} // namespace
