// The real keldrix-tunneld's personal VPN against a stand-in for charon's VICI
// socket: what a flood of requests costs the host and charon, and what the host
// does when charon holds passwords that are not its own or never answers.

#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/Protocol.h"
#include "platform/hostlink/VPNStatus.h"
#include "tests/support/RunTask.h"
#include "tests/support/ViciStandIn.h"
#include "tests/tunneld/HostFixture.h"
#include "tests/tunneld/PersonalProfiles.h"
#include "tests/vpn/ikev2/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kx;
using namespace kx::personal;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

/// The foreign-secret refusal, word for word.
const QString kForeignSecrets = QStringLiteral("the machine's IKEv2 service (charon) keeps VPN passwords of its own; "
                                               "the personal VPN cannot use it until an administrator moves them to "
                                               "another charon");

/// Sends requests on a connection of its own without waiting for their replies, and counts the replies.
class Pipeline {
public:
    explicit Pipeline(const QString &socket)
    {
        m_socket.connectToServer(socket);
        m_socket.waitForConnected(5000);
        QObject::connect(&m_socket, &QLocalSocket::readyRead, [this] {
            m_codec.append(m_socket.readAll());
            while (const auto frame = m_codec.next()) {
                if (frame->contains(hostlink::kId))
                    m_replies.append(*frame);
            }
        });
    }

    void send(const QString &request, const QJsonObject &body = {})
    {
        QJsonObject frame { { hostlink::kId, ++m_sent }, { hostlink::kRequest, request }, { hostlink::kBody, body } };
        m_socket.write(hostlink::FrameCodec::encode(frame));
    }

    int sent() const { return m_sent; }
    const QList<QJsonObject> &replies() const { return m_replies; }

private:
    QLocalSocket m_socket;
    hostlink::FrameCodec m_codec;
    QList<QJsonObject> m_replies;
    int m_sent = 0;
};

int descriptorsOf(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

/// Bytes the process has read through read() and its kin, files and sockets alike.
qint64 bytesReadBy(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const auto &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

class PersonalHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_charon = std::make_unique<kxtest::ViciStandIn>(host.root() + QStringLiteral("/charon.vici"));
        ASSERT_TRUE(m_charon->isListening());
        ASSERT_TRUE(host.start());
        // The host's start takes stock of charon; its last look is at the shared secrets.
        ASSERT_TRUE(spinUntil([&] { return m_charon->count("get-shared") >= 1; }));
    }

    PersonalProfile profile() const { return kxtest::startablePersonalProfile(m_ca); }

    QJsonObject call(const QString &name, const QJsonObject &body = {})
    {
        return runTask(host.client().call(name, body));
    }

    QJsonObject status() { return call(request::status); }

    /// A start, once the host has taken stock of charon (it refuses every start until then).
    void start()
    {
        ASSERT_TRUE(spinUntil([&] {
            try {
                call(request::start, { { key::password, QStringLiteral("pw") } });
                return true;
            } catch (const PlatformError &error) {
                if (!error.is(HostError::domain, HostError::tunnelBusy))
                    throw;
                return false;
            }
        }));
    }

    QByteArray ours() const { return "keldrix-personal-" + QByteArray::number(uint(::geteuid())); }

    QByteArray m_ca = kxtest::makeCertificatePEM(QStringLiteral("Service CA"));
    kxtest::HostFixture host;
    std::unique_ptr<kxtest::ViciStandIn> m_charon;
};

TEST_F(PersonalHostTest, StopsAndRemovesDuringAStalledStartAreAnsweredAtOnceAndTearDownOnce)
{
    call(request::save, { { key::profile, profile().toJson() } });
    // The server does not answer: charon's initiate runs until its time-out.
    m_charon->hold("initiate");
    start();
    ASSERT_TRUE(spinUntil([&] { return m_charon->count("initiate") == 1; }));
    const std::size_t before = m_charon->requests.size();
    const int connectionsBefore = m_charon->connections();

    Pipeline flood(host.socketPath());
    constexpr int kRequests = 400;
    for (int i = 0; i < kRequests; ++i)
        flood.send(i % 2 ? request::remove : request::stop);
    // Every reply comes while charon still holds the initiate.
    ASSERT_TRUE(spinUntil([&] { return flood.replies().size() == kRequests; }))
        << flood.replies().size() << " of " << kRequests << " answered";
    for (const auto &reply : flood.replies())
        EXPECT_FALSE(reply.contains(hostlink::kError)) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_LT(descriptorsOf(host.hostPid()), 64);
    // The removes were answered at once; the file goes once the host's writer comes to it.
    EXPECT_TRUE(
        spinUntil([&] { return !QFile::exists(host.root() + QStringLiteral("/personal/%1.json").arg(::geteuid())); }));
    EXPECT_EQ(m_charon->countFor("terminate", ours(), before), 1);
    EXPECT_EQ(m_charon->connections() - connectionsBefore, 1);

    // The initiate ends; the one teardown unloads the user's connection and secret on its connection.
    m_charon->release("initiate");
    ASSERT_TRUE(spinUntil([&] { return m_charon->countFor("unload-shared", ours(), before) == 1; }));
    ASSERT_TRUE(
        spinUntil([&] { return status().value(QStringLiteral("status")).toInt() != int(VPNStatus::disconnecting); }));
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(m_charon->countFor("terminate", ours(), before), 1);
    EXPECT_EQ(m_charon->countFor("unload-conn", ours(), before), 1);
    EXPECT_EQ(m_charon->connections() - connectionsBefore, 1);
    EXPECT_EQ(m_charon->count("load-shared"), 1) << "a stopped start came back";
}

TEST_F(PersonalHostTest, StatusFloodAgainstTheLargestProfileIsAnsweredFromMemory)
{
    // Every bound at its largest: 32 rules, the longest texts, a CA padded to its bound.
    auto largest = profile();
    largest.localizedDescription = QString(1024, QLatin1Char('n'));
    largest.onDemandEnabled = true;
    largest.onDemandRules = QList<hostlink::OnDemandRule>(32, hostlink::OnDemandRule {});
    largest.protocolConfiguration->username = QString(1024, QLatin1Char('u'));
    largest.protocolConfiguration->remoteIdentifier = QStringLiteral("CN=") + QString(1000, QLatin1Char('r'));
    largest.protocolConfiguration->certificateAuthority = m_ca + QByteArray(16 * 1024 - m_ca.size(), '\n');
    call(request::save, { { key::profile, largest.toJson() } });
    const qint64 fileBytes = QFileInfo(host.root() + QStringLiteral("/personal/%1.json").arg(::geteuid())).size();
    ASSERT_GT(fileBytes, 16 * 1024);
    status();

    const qint64 readBefore = bytesReadBy(host.hostPid());
    ASSERT_GE(readBefore, 0);
    Pipeline flood(host.socketPath());
    constexpr int kRequests = 1000;
    for (int i = 0; i < kRequests; ++i)
        flood.send(request::status);
    // Root's own request is answered while the flood is under way.
    EXPECT_TRUE(call(request::load).contains(key::profile));
    ASSERT_TRUE(spinUntil([&] { return flood.replies().size() == kRequests; }));
    // The requests themselves are read, the profile is not read again for each.
    const qint64 read = bytesReadBy(host.hostPid()) - readBefore;
    EXPECT_LT(read, kRequests * fileBytes / 10) << read << " bytes read for " << kRequests << " status requests";
}

TEST_F(PersonalHostTest, PasswordsOfCharonsOwnRefuseTheStartAndStayUntouched)
{
    struct Case {
        const char *name;
        QList<QByteArray> ids;
        bool refused;
    };
    const Case cases[] = {
        { "an EAP password loaded by swanctl", { "ike-site", "eap-carol" }, true },
        { "an XAuth password", { "xauth-bob" }, true },
        { "an id of another client", { "carol" }, true },
        { "pre-shared keys and PPKs only", { "ike-site", "ppk-site" }, false },
    };
    call(request::save, { { key::profile, profile().toJson() } });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_charon->sharedIds = c.ids;
        const std::size_t before = m_charon->requests.size();
        const int loadsBefore = m_charon->count("load-shared");
        // Held before the tunnel would be up: the host would put its DNS servers on this machine.
        m_charon->hold("initiate");
        start();
        if (!c.refused) {
            ASSERT_TRUE(spinUntil([&] { return m_charon->count("load-shared") == loadsBefore + 1; }));
            call(request::stop);
            m_charon->release("initiate");
            ASSERT_TRUE(spinUntil(
                [&] { return status().value(QStringLiteral("status")).toInt() == int(VPNStatus::disconnected); }));
            continue;
        }
        m_charon->release("initiate");
        QJsonObject connection;
        ASSERT_TRUE(spinUntil([&] {
            connection = status();
            return connection.value(QStringLiteral("status")).toInt() == int(VPNStatus::disconnected)
                && connection.value(key::lastDisconnectError).isObject();
        }));
        const auto error = PlatformError::fromJson(connection.value(key::lastDisconnectError).toObject());
        EXPECT_TRUE(error.is(PersonalVPNError::domain, PersonalVPNError::daemonUnavailable)) << error.what();
        EXPECT_EQ(error.message(), kForeignSecrets);
        EXPECT_EQ(m_charon->count("load-shared"), loadsBefore) << "the password went to charon";
        for (const auto &id : c.ids)
            EXPECT_EQ(m_charon->countFor("unload-shared", id, before), 0) << id.toStdString();
    }
}

TEST(SilentCharonHostTest, APacketTunnelStartsOnceCharonsFirstAnswerIsOverdueAndPersonalStartsAreRefused)
{
    // charon takes the host's connections and never answers them.
    kxtest::HostFixture host;
    const QString provider = QStringLiteral("net.kxtest.app.systemextension");
    host.addProvider(provider);
    kxtest::ViciStandIn charon(host.root() + QStringLiteral("/charon.vici"));
    charon.setMuted(true);
    ASSERT_TRUE(host.start());
    const auto call
        = [&](const QString &name, const QJsonObject &body = {}) { return runTask(host.client().call(name, body)); };
    const QString identifier = host.saveProfile(provider)->profile().identifier;
    const auto tunnelStatus = [&] {
        return call(hostlink::request::status, { { hostlink::key::identifier, identifier } })
            .value(hostlink::key::status)
            .toInt();
    };

    // Refused while the host takes stock of charon; served once its first answer is overdue.
    ASSERT_TRUE(spinUntil(
        [&] {
            try {
                call(hostlink::request::start, { { hostlink::key::identifier, identifier } });
                return true;
            } catch (const PlatformError &error) {
                if (!error.is(HostError::domain, HostError::tunnelBusy))
                    throw;
                return false;
            }
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(spinUntil([&] { return tunnelStatus() == int(VPNStatus::connected); }));

    call(request::save,
        { { key::profile, kxtest::startablePersonalProfile(kxtest::makeCertificatePEM("CA")).toJson() } });
    try {
        call(request::start, { { key::password, QStringLiteral("pw") } });
        ADD_FAILURE() << "a personal start was taken while charon does not answer";
    } catch (const PlatformError &error) {
        EXPECT_TRUE(error.is(PersonalVPNError::domain, PersonalVPNError::daemonUnavailable)) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("charon does not answer"))) << error.what();
    }
    EXPECT_EQ(tunnelStatus(), int(VPNStatus::connected));
    call(hostlink::request::stop, { { hostlink::key::identifier, identifier } });
    ASSERT_TRUE(spinUntil([&] { return tunnelStatus() == int(VPNStatus::disconnected); }));
}

} // namespace
