// Two users of one machine and its one charon: a strongSwan responder and the client's charon in network
// namespaces of the test's own, the tunnel host's two modules in this process sharing the machine's tunnel
// slot, every request made as the user's connection to the host would make it. A second "server", in a
// namespace of its own takes IKE packets and never answers, as a server that holds its reply does.
// Network changes are recorded but `ip` is not run and resolv.conf is the test's own.

#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/NetworkChangeRecord.h"
#include "platform/tunneld/TunnelModule.h"
#include "platform/tunneld/TunnelSlot.h"
#include "platform/tunneld/personal/CharonMessages.h"
#include "platform/tunneld/personal/PersonalVPNModule.h"
#include "platform/vici/ViciClient.h"
#include "tests/support/RunCommand.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tests/vpn/ikev2/StrongSwanSite.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kx;
using namespace kx::tunneld;
using namespace std::chrono_literals;

namespace {

// The responder's address; the client reaches it over the first veth pair made in Site::up, whose
// /24 also holds ClientIP.
const QString ServerIP = QStringLiteral("192.0.2.1");
// The hold server's address, on a second /24 that the client reaches through its own veth into the
// holder namespace. A profile that names it sends IKE packets but never gets a reply, so its
// tunnel stays connecting.
const QString HoldIP = QStringLiteral("192.0.3.1");
const QString ClientIP = QStringLiteral("192.0.2.2");
// The one account the responder knows (it is passed to StrongSwanSite); both users' profiles name
// it, so a start succeeds or fails by the password given.
const QString User = QStringLiteral("alice");
const QString Password = QStringLiteral("s3cret-Passw0rd");
const QString Provider = QStringLiteral("net.kxtest.slot");
/// A provider whose tunnel ends by itself soon after it is up.
const QString ShortLivedProvider = QStringLiteral("net.kxtest.slot.short");
/// A provider that ignores the stop: its tunnel ends only when the host's grace times are over.
const QString StubbornProvider = QStringLiteral("net.kxtest.slot.stubborn");
/// How long the personal VPN's start waits for the machine here.
constexpr auto QueuedStartTimeout = 2s;
// Each uid is passed as both the caller's uid and gid. The two values only need to differ so the
// host sees two users.
constexpr uid_t UserA = 60001;
constexpr uid_t UserB = 60002;

/// UDP 500 and 4500 on an address of another network namespace; counts what arrives and answers nothing.
class HoldServer {
public:
    // Enters the named namespace with setns on this thread, creates and binds the sockets there,
    // then switches back. A socket keeps the namespace it was created in. Sockets that were
    // created are kept for the destructor even if binding fails.
    bool open(const QString &netns, const QString &address)
    {
        // The test's own namespace is opened first; without it the thread could not get back after
        // setns.
        const int self = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int other = ::open(QFile::encodeName("/var/run/netns/" + netns).constData(), O_RDONLY | O_CLOEXEC);
        // If either namespace cannot be opened, or setns fails, ok is false and no socket is
        // created for either port.
        bool ok = self >= 0 && other >= 0 && ::setns(other, CLONE_NEWNET) == 0;
        for (const quint16 port : { 500, 4500 }) {
            // Non-blocking, so received() can drain the queue without waiting.
            const int fd = ok ? ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
            sockaddr_in where {};
            where.sin_family = AF_INET;
            where.sin_port = htons(port);
            ::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr);
            ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof(where)) == 0;
            if (fd >= 0)
                m_sockets.push_back(fd);
        }
        // Back to the test's own namespace; the sockets stay in the other one.
        ok = self >= 0 && ::setns(self, CLONE_NEWNET) == 0 && ok;
        // Both namespace descriptors are closed once they are no longer needed; the bound sockets
        // do not depend on them.
        for (const int fd : { self, other }) {
            if (fd >= 0)
                ::close(fd);
        }
        return ok;
    }

    ~HoldServer()
    {
        for (const int fd : m_sockets)
            ::close(fd);
    }

    /// Bytes received since the server opened.
    qint64 received()
    {
        // 64 KiB holds any UDP datagram, so one recv takes a whole packet.
        char buffer[65536];
        for (const int fd : m_sockets) {
            // Reads until recv returns 0 or -1 (EAGAIN once the queue is empty). For example,
            // queued datagrams of 300 and 200 bytes add 500.
            for (ssize_t got = 0; (got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0;)
                m_received += got;
        }
        // The total only grows, so callers take a snapshot and compare later values with it.
        return m_received;
    }

private:
    std::vector<int> m_sockets;
    // Bytes counted by earlier received() calls; packets still queued are added on the next call.
    qint64 m_received = 0;
};

/// The namespaces, the responder, the client's charon and the hold server, for the whole suite.
class Site {
public:
    // Returns an error text, or nullopt once everything is up. The tag is the pid followed by a
    // number from 1000 to 9999, for example 4321 and 5678 giving "43215678". Namespace names use
    // the whole tag. Interface names use only its last 8 characters, so a 4-character prefix gives
    // 12 characters, within Linux's 15-character interface-name limit.
    std::optional<std::string> up()
    {
        const QString tag = QStringLiteral("%1%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000, 9999));
        m_server = QStringLiteral("kxots") + tag;
        m_client = QStringLiteral("kxotc") + tag;
        m_holder = QStringLiteral("kxoth") + tag;
        const QString vs = QStringLiteral("kxos") + tag.right(8);
        const QString vc = QStringLiteral("kxoc") + tag.right(8);
        const QString hs = QStringLiteral("kxhs") + tag.right(8);
        const QString hc = QStringLiteral("kxhc") + tag.right(8);
        // Each namespace is flagged right after it is created. An early return leaves a partial
        // set, and down() deletes just the flagged ones.
        for (const auto &[name, made] : { std::pair { m_server, &m_serverMade }, std::pair { m_client, &m_clientMade },
                 std::pair { m_holder, &m_holderMade } }) {
            if (!run({ "netns", "add", name }))
                return "cannot create network namespaces";
            *made = true;
        }
        // Each veth pair is created with its ends already in their namespaces, then addresses are
        // added and links brought up. The commands run in order, and the first one that fails
        // stops the setup.
        const QList<QStringList> setup = {
            { "link", "add", vs, "netns", m_server, "type", "veth", "peer", "name", vc, "netns", m_client },
            { "-n", m_server, "addr", "add", ServerIP + "/24", "dev", vs },
            // The holding server is alone in a namespace of its own, on another network of the client's.
            { "link", "add", hs, "netns", m_holder, "type", "veth", "peer", "name", hc, "netns", m_client },
            { "-n", m_holder, "addr", "add", HoldIP + "/24", "dev", hs },
            { "-n", m_client, "addr", "add", "192.0.3.2/24", "dev", hc },
            { "-n", m_holder, "link", "set", hs, "up" },
            { "-n", m_client, "link", "set", hc, "up" },
            { "-n", m_client, "addr", "add", ClientIP + "/24", "dev", vc },
            { "-n", m_server, "link", "set", "lo", "up" },
            { "-n", m_client, "link", "set", "lo", "up" },
            { "-n", m_server, "link", "set", vs, "up" },
            { "-n", m_client, "link", "set", vc, "up" },
        };
        for (const auto &arguments : setup) {
            if (!run(arguments))
                return "ip " + arguments.join(' ').toStdString() + " failed";
        }
        // strongSwan's files live in this object's temporary directory, which is removed when the
        // Site is deleted.
        strongSwan = std::make_unique<kxtest::StrongSwanSite>(m_dir.path());
        // The responder's gateway identity is its address, and protocol() sets the same value as
        // each profile's remoteIdentifier.
        const kxtest::StrongSwanSite::Settings settings { .responderNamespace = m_server,
            .clientNamespace = m_client,
            .gateways = { { .name = "rw", .address = ServerIP, .identity = ServerIP } },
            .pool = "198.51.100.128/25",
            .user = User,
            .password = Password,
            .dns = {} };
        if (const auto error = strongSwan->up(settings))
            return error->toStdString();
        // Opened last, once the holder namespace and its address exist; binding to HoldIP would
        // fail before that.
        if (!hold.open(m_holder, HoldIP))
            return "cannot open the holding server";
        return std::nullopt;
    }

    // Stops strongSwan first, then deletes only the namespaces that up() created, so it also works
    // after up() stopped partway.
    void down()
    {
        if (strongSwan)
            strongSwan->down();
        if (m_clientMade)
            run({ "netns", "del", m_client });
        if (m_serverMade)
            run({ "netns", "del", m_server });
        if (m_holderMade)
            run({ "netns", "del", m_holder });
    }

    // Public so the tests can reach charon's vici socket, log, DNS file and CA, and the hold
    // server's byte count.
    std::unique_ptr<kxtest::StrongSwanSite> strongSwan;
    HoldServer hold;

private:
    // The `ip` tool is run directly; true means the command succeeded.
    static bool run(const QStringList &arguments) { return kxtest::runCommand("ip", arguments); }

    QTemporaryDir m_dir;
    QString m_server;
    QString m_client;
    QString m_holder;
    bool m_serverMade = false;
    bool m_clientMade = false;
    bool m_holderMade = false;
};

// Discards every event. The two modules need a HostEvents sink, and nothing here checks what they
// publish.
class NoEvents : public HostEvents {
public:
    void publish(const QString &, const QJsonObject &, uid_t) override { }
};

class OneTunnelPerMachineTest : public ::testing::Test {
protected:
    // Runs once for the suite. Without root or strongSwan's tools, every test is skipped. A failed
    // Site::up is stored instead, so each test fails in SetUp with that message. The Site is kept
    // so TearDownTestSuite still removes what was built.
    static void SetUpTestSuite()
    {
        s_skip.clear();
        if (::geteuid() != 0)
            s_skip = "needs root for network namespaces";
        else if (const auto tool = kxtest::StrongSwanSite::missingTool())
            s_skip = "missing " + tool->toStdString();
        if (!s_skip.empty())
            return;
        s_site = new Site;
        if (const auto error = s_site->up())
            s_failure = *error;
    }

    // down() runs before delete, so the namespaces and daemons of a partial setup are removed too.
    static void TearDownTestSuite()
    {
        if (s_site)
            s_site->down();
        delete s_site;
        s_site = nullptr;
    }

    // Each test gets a fresh temporary directory, network record and both modules, while charon
    // and the namespaces are shared by the whole suite.
    void SetUp() override
    {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
        ASSERT_TRUE(s_failure.empty()) << s_failure;
        // Both program settings are `true`, which exits 0 and does nothing.
        m_record = std::make_shared<NetworkChangeRecord>(
            NetworkChangeRecord::Options { m_dir.filePath("state/network-changes.json"), "true", "true" });
        m_record->open();
        // The provider rewrites the same resolv.conf the personal VPN would set.
        m_hosts.addProvider(Provider, { QStringLiteral("--rewrite"), resolvConf() });
        // Its tunnel exits 100 ms after launch, which the on-demand test uses as a tunnel that
        // ends by itself.
        m_hosts.addProvider(ShortLivedProvider, { QStringLiteral("--exit-after-ms"), QStringLiteral("100") });
        m_hosts.addProvider(StubbornProvider, { QStringLiteral("--ignore-stop") });
        TunnelModule::Settings tunnelSettings;
        tunnelSettings.profileDirectory = m_dir.filePath("profiles");
        tunnelSettings.providerDirectory = m_hosts.providerDirectory();
        tunnelSettings.networkRecord = m_record;
        // Both modules receive the same m_slot and m_record; this sharing is what makes them
        // compete for one machine.
        tunnelSettings.slot = m_slot;
        // The on-demand test's 3.5 s wait is measured against restarts due 1, 2 and 4 s after the
        // tunnel ends, counted from this base.
        tunnelSettings.backoffBase = 1s;
        m_tunnels = std::make_shared<TunnelModule>(tunnelSettings, m_events);
        m_tunnels->open();
        // Started last because it needs m_slot and m_record, and it asserts that the slot is no
        // longer held back.
        startPersonalModule();
    }

    void TearDown() override
    {
        // On failure, prints the last 3000 bytes of the client charon's log.
        if (HasFailure() && s_site && s_site->strongSwan) {
            QFile log(s_site->strongSwan->clientLog());
            log.open(QIODevice::ReadOnly);
            std::cerr << "--- client charon log (tail) ---\n" << log.readAll().right(3000).toStdString() << std::endl;
        }
        // charon lives for the whole suite, so each user's personal profile is removed to keep the
        // next test from inheriting a connection or secret. The loop breaks if SetUp never made
        // the module.
        for (const uid_t uid : { UserA, UserB }) {
            if (!m_personal)
                break;
            // remove throws PlatformError when the user has nothing saved, which is the normal
            // case for a user a test never used.
            try {
                call(*m_personal, personal::request::remove, {}, uid);
            } catch (const PlatformError &) {
                // nothing saved
            }
        }
    }

    /// The host's (next) start: a personal-VPN module that takes stock of charon.
    void startPersonalModule()
    {
        // Can also run in the middle of a test, to stand for the host starting again against a
        // charon that still holds the earlier host's state.
        PersonalVPNModule::Settings settings;
        settings.viciSocket = s_site->strongSwan->clientVici();
        settings.profileDirectory = m_dir.filePath("personal");
        settings.dnsFile = s_site->strongSwan->clientDnsFile();
        settings.network.ipProgram = "true";
        settings.network.dns.resolvConfPath = resolvConf();
        // Points at a path that is never created.
        settings.network.dns.resolvedSocketPath = m_dir.filePath("no-resolved");
        settings.networkRecord = m_record;
        settings.slot = m_slot;
        settings.queuedStartTimeout = QueuedStartTimeout;
        // The fixture's reference to the old module is dropped before the new one is built on the
        // same vici socket and profile directory.
        m_personal.reset();
        m_personal = std::make_shared<PersonalVPNModule>(settings, m_events);
        m_personal->open();
        // No tunnel of either kind starts until the module has taken stock of charon.
        ASSERT_TRUE(kxtest::spinUntil([&] { return !m_slot->isHeldBack(); }));
    }

    QString resolvConf() const { return m_dir.filePath("resolv.conf"); }

    // Calls the module as the given user would, with gid equal to the uid and pid 1. runTask waits
    // for the result, and a refusal reaches the caller as a thrown PlatformError.
    static QJsonObject call(HostModule &module, const QString &name, const QJsonObject &body, uid_t uid)
    {
        return kxtest::runTask(module.handle(name, body, Caller { .uid = uid, .gid = gid_t(uid), .pid = 1 }));
    }

    // Builds an EAP-style record (no local authentication method, extended authentication on)
    // trusting the test CA. The remote identifier equals the address, which matches the
    // responder's gateway identity only for ServerIP.
    static personal::IKEv2ProtocolRecord protocol(const QString &server)
    {
        personal::IKEv2ProtocolRecord protocol;
        protocol.serverAddress = server;
        protocol.remoteIdentifier = server;
        protocol.username = User; // B's too: he names A's account
        protocol.authenticationMethod = personal::IKEv2ProtocolRecord::none;
        protocol.useExtendedAuthentication = true;
        protocol.certificateAuthority = s_site->strongSwan->caPEM();
        return protocol;
    }

    // Saving again replaces the user's earlier profile, so each loop iteration can reuse the same
    // users.
    void savePersonal(uid_t uid, const QString &server)
    {
        personal::PersonalProfile profile;
        profile.localizedDescription = QStringLiteral("S1");
        profile.enabled = true;
        profile.protocolConfiguration = protocol(server);
        call(*m_personal, personal::request::save, { { personal::key::profile, profile.toJson() } }, uid);
    }

    void startPersonal(uid_t uid, const QString &password)
    {
        call(*m_personal, personal::request::start, { { personal::key::password, password } }, uid);
    }

    // Decodes the module's JSON connection state for the user.
    VPNStatus personalStatus(uid_t uid) const
    {
        return hostlink::ConnectionState::fromJson(m_personal->connection(uid)).status;
    }

    // Returns the identifier assigned by the module, read from the saved profile in the reply.
    // On-demand profiles get one default rule.
    QString savePacket(uid_t uid, const QString &provider = Provider, bool onDemand = false)
    {
        hostlink::TunnelProfile profile;
        profile.localizedDescription = QStringLiteral("S1");
        profile.enabled = true;
        profile.onDemandEnabled = onDemand;
        if (onDemand)
            profile.onDemandRules = { hostlink::OnDemandRule {} };
        hostlink::TunnelProviderProtocol protocol;
        protocol.providerBundleIdentifier = provider;
        protocol.serverAddress = ServerIP;
        profile.protocolConfiguration = protocol;
        const auto saved
            = call(*m_tunnels, hostlink::request::save, { { hostlink::key::profile, profile.toJson() } }, uid);
        return saved.value(hostlink::key::profile).toObject().value(hostlink::key::identifier).toString();
    }

    /// The ids of the host's secrets that charon holds.
    static QList<QByteArray> secrets()
    {
        vici::ViciClient client;
        kxtest::runTask(client.connectTo(s_site->strongSwan->clientVici()));
        QList<QByteArray> ids;
        for (const auto &id : kxtest::runTask(client.request("get-shared")).list("keys")) {
            if (id.startsWith("keldrix-personal-"))
                ids << id;
        }
        return ids;
    }

    // The tests compare this connection name with the ids from secrets(), so each user's secret id
    // must equal the name of that user's connection.
    static QByteArray idOf(uid_t uid) { return CharonMessages::connectionName(uid); }

    // The static fields are shared across the suite; the fields below are rebuilt for every test.
    static inline Site *s_site = nullptr;
    static inline std::string s_skip;
    static inline std::string s_failure;
    QTemporaryDir m_dir;
    kxtest::HostFixture m_hosts; // its provider registry only
    NoEvents m_events;
    // Created with the fixture, so both modules made in SetUp get this one instance.
    std::shared_ptr<TunnelSlot> m_slot = std::make_shared<TunnelSlot>();
    std::shared_ptr<NetworkChangeRecord> m_record;
    std::shared_ptr<TunnelModule> m_tunnels;
    std::shared_ptr<PersonalVPNModule> m_personal;
};

} // namespace

// All five cases run in one fixture, so each case has to end with the machine free and the packet
// profiles removed before the next case saves new ones.
TEST_F(OneTunnelPerMachineTest, AnotherUsersStartOfEitherKindIsRefusedWhileOneHoldsTheMachine)
{
    enum class Kind { personal, packet };
    struct Case {
        const char *name;
        Kind first;
        uid_t firstUid;
        /// The first tunnel is still connecting (its server holds its reply) when the second is started.
        bool firstConnecting;
        Kind second;
    };
    const Case cases[] = {
        { "A's personal VPN, then B's", Kind::personal, UserA, false, Kind::personal },
        { "B's personal VPN, then A's", Kind::personal, UserB, false, Kind::personal },
        { "B's personal VPN still connecting, then A's", Kind::personal, UserB, true, Kind::personal },
        { "A's packet tunnel, then B's personal VPN", Kind::packet, UserA, false, Kind::personal },
        { "A's personal VPN, then B's packet tunnel", Kind::personal, UserA, false, Kind::packet },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second start always comes from the other user.
        const uid_t secondUid = c.firstUid == UserA ? UserB : UserA;
        savePersonal(UserA, ServerIP);
        // In the connecting case the first user's server never answers, so the first tunnel is
        // still connecting when the second start arrives.
        savePersonal(UserB, c.firstConnecting ? HoldIP : ServerIP);
        const QString packetA = savePacket(UserA);
        const QString packetB = savePacket(UserB);
        const QString firstPacket = c.firstUid == UserA ? packetA : packetB;
        const QString secondPacket = secondUid == UserA ? packetA : packetB;

        const auto firstStatus = [&] {
            return c.first == Kind::personal ? personalStatus(c.firstUid)
                                             : m_tunnels->connectionState(firstPacket).status;
        };
        if (c.first == Kind::personal)
            startPersonal(c.firstUid, Password);
        else
            call(*m_tunnels, hostlink::request::start, { { hostlink::key::identifier, firstPacket } }, c.firstUid);
        // A connecting tunnel is checked at once; waiting for it would prove nothing.
        if (!c.firstConnecting)
            ASSERT_TRUE(kxtest::spinUntil([&] { return firstStatus() == VPNStatus::connected; }, 20s));
        else
            ASSERT_EQ(firstStatus(), VPNStatus::connecting);

        std::optional<PlatformError> refusal;
        try {
            if (c.second == Kind::personal)
                startPersonal(secondUid, Password);
            else
                call(*m_tunnels, hostlink::request::start, { { hostlink::key::identifier, secondPacket } }, secondUid);
        } catch (const PlatformError &error) {
            refusal = error;
        }
        // The second start has to throw; the same domain, code and message are expected whether
        // the first tunnel is connected or still connecting.
        ASSERT_TRUE(refusal.has_value()) << "the second user's start was taken";
        EXPECT_TRUE(refusal->is(HostError::domain, HostError::tunnelBusy)) << refusal->what();
        EXPECT_EQ(refusal->message(), QStringLiteral("another user's VPN is connected"));
        // The refusal must not disturb the first tunnel.
        EXPECT_EQ(firstStatus(), c.firstConnecting ? VPNStatus::connecting : VPNStatus::connected);
        // Only the first user's secret may be in charon; a packet tunnel puts none there.
        if (c.first == Kind::personal && !c.firstConnecting)
            EXPECT_EQ(secrets(), QList<QByteArray> { idOf(c.firstUid) });
        if (c.first == Kind::packet)
            EXPECT_TRUE(secrets().isEmpty());

        if (c.first == Kind::personal)
            call(*m_personal, personal::request::stop, {}, c.firstUid);
        else
            call(*m_tunnels, hostlink::request::stop, { { hostlink::key::identifier, firstPacket } }, c.firstUid);
        // The slot is empty only after the first tunnel has fully ended; until then the next case
        // would be refused.
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_slot->holders().isEmpty(); }, 20s)) << "the machine stays taken";
        EXPECT_EQ(firstStatus(), VPNStatus::disconnected);
        EXPECT_TRUE(secrets().isEmpty());
        call(*m_tunnels, hostlink::request::remove, { { hostlink::key::identifier, packetA } }, UserA);
        call(*m_tunnels, hostlink::request::remove, { { hostlink::key::identifier, packetB } }, UserB);
    }
}

// Each case follows the same steps: B's tunnel is started against the hold server, ended in the
// case's way, and then A connects. The hold server's count must not move during A's run, which
// shows A's secret reached no server of B's.
TEST_F(OneTunnelPerMachineTest, TheNextUsersSecretReachesNoServerOfTheUserBefore)
{
    // B names A's account and his own server, which holds its reply; each way B's tunnel ends, A then connects.
    struct Case {
        const char *name;
        std::function<void()> end;
        /// B's attempt was made by the host that is killed, not by this one.
        bool killed = false;
    };
    const Case cases[] = {
        { .name = "B stops", .end = [this] { call(*m_personal, personal::request::stop, {}, UserB); } },
        { .name = "B's attempt fails",
            .end =
                [this] {
                    ASSERT_TRUE(
                        kxtest::spinUntil([&] { return personalStatus(UserB) == VPNStatus::disconnected; }, 30s));
                } },
        { .name = "B's configuration is removed",
            .end = [this] { call(*m_personal, personal::request::remove, {}, UserB); } },
        { .name = "the host is killed and starts again",
            .end =
                [this] {
                    // What a host killed during B's attempt leaves in charon: B's connection, secret and SA.
                    vici::ViciClient client;
                    kxtest::runTask(client.connectTo(s_site->strongSwan->clientVici()));
                    kxtest::runTask(client.command(
                        "load-shared", CharonMessages::loadSharedSecret(UserB, User, QStringLiteral("b-guess"))));
                    kxtest::runTask(
                        client.command("load-conn", CharonMessages::loadConnection(UserB, protocol(HoldIP))));
                    kxtest::runTask(client.request("initiate", CharonMessages::initiate(UserB, 1)));
                    const qint64 before = s_site->hold.received();
                    // Packets reaching the hold server show that B's attempt is live in charon
                    // before the host restarts.
                    ASSERT_TRUE(kxtest::spinUntil([&] { return s_site->hold.received() > before; }, 10s));
                    ASSERT_EQ(secrets(), QList<QByteArray> { idOf(UserB) });
                    startPersonalModule();
                },
            .killed = true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        savePersonal(UserA, ServerIP);
        savePersonal(UserB, HoldIP);
        // In the killed case, the whole attempt is made inside c.end.
        if (!c.killed) {
            const qint64 before = s_site->hold.received();
            startPersonal(UserB, QStringLiteral("b-guess"));
            ASSERT_TRUE(kxtest::spinUntil([&] { return s_site->hold.received() > before; }, 10s))
                << "B's server heard nothing";
            EXPECT_EQ(secrets(), QList<QByteArray> { idOf(UserB) });
        }
        c.end();
        // An ASSERT inside the lambda returns only from the lambda, so a fatal failure has to be
        // checked here to stop the test.
        if (HasFatalFailure())
            return;
        // B's secret must leave charon along with the slot, before A starts.
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_slot->holders().isEmpty() && secrets().isEmpty(); }, 20s))
            << "B's secret outlived his tunnel";
        // A 300 ms pause lets packets that B's attempt already sent arrive before the count is
        // taken.
        kxtest::spinUntil([] { return false; }, 300ms);
        const qint64 heardFromB = s_site->hold.received();

        startPersonal(UserA, Password);
        ASSERT_TRUE(kxtest::spinUntil([&] { return personalStatus(UserA) == VPNStatus::connected; }, 20s));
        EXPECT_EQ(secrets(), QList<QByteArray> { idOf(UserA) });
        // Any growth here would mean a packet reached B's server during A's run.
        EXPECT_EQ(s_site->hold.received(), heardFromB) << "B's server heard from A's run";
        call(*m_personal, personal::request::stop, {}, UserA);
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_slot->holders().isEmpty() && secrets().isEmpty(); }, 20s));
        call(*m_personal, personal::request::remove, {}, UserB);
    }
}

TEST_F(OneTunnelPerMachineTest, AUsersStartOfTheOtherKindReplacesHisFirstTunnelAndItsNetworkChanges)
{
    // A known starting resolv.conf, so both the provider's rewrite and its undoing can be seen.
    const QByteArray before = "nameserver 192.0.2.53\n";
    {
        QFile file(resolvConf());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(before);
    }
    const auto read = [&] {
        QFile file(resolvConf());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    savePersonal(UserA, ServerIP);
    const QString packetA = savePacket(UserA);
    const QString packetB = savePacket(UserB);
    // The network record's holder name for a user's personal VPN, for example "personal/60001".
    const QString personalHolder = QStringLiteral("personal/%1").arg(UserA);
    const auto packetStatus = [&] { return m_tunnels->connectionState(packetA).status; };
    const auto startPacket = [&](const QString &identifier, uid_t uid) {
        call(*m_tunnels, hostlink::request::start, { { hostlink::key::identifier, identifier } }, uid);
    };

    startPacket(packetA, UserA);
    ASSERT_TRUE(kxtest::spinUntil([&] { return packetStatus() == VPNStatus::connected && read() != before; }));
    // The packet tunnel holds the record under some name other than the personal one.
    ASSERT_EQ(m_record->holders().size(), 1);
    EXPECT_NE(m_record->holders().first(), personalHolder);

    // The personal VPN takes over: the packet tunnel ends and its changes are undone first, and nobody
    // else's start slips in meanwhile.
    startPersonal(UserA, Password);
    // Sent right after A's personal start, while the handover is under way. The machine stays A's,
    // so B is refused.
    EXPECT_THROW(startPacket(packetB, UserB), PlatformError);
    ASSERT_TRUE(kxtest::spinUntil([&] { return personalStatus(UserA) == VPNStatus::connected; }, 20s));
    EXPECT_EQ(packetStatus(), VPNStatus::disconnected);
    // The packet tunnel's DNS change must have been undone, leaving the original contents.
    EXPECT_EQ(read(), before) << "the packet tunnel's DNS outlived it";
    // After the handover only the personal VPN holds the record.
    EXPECT_EQ(m_record->holders(), QStringList { personalHolder });
    EXPECT_EQ(secrets(), QList<QByteArray> { idOf(UserA) });

    // And back.
    startPacket(packetA, UserA);
    ASSERT_TRUE(kxtest::spinUntil([&] { return packetStatus() == VPNStatus::connected; }, 20s));
    // The way back works the same: the personal VPN ends, and its secret leaves charon.
    EXPECT_EQ(personalStatus(UserA), VPNStatus::disconnected);
    EXPECT_TRUE(secrets().isEmpty());
    ASSERT_EQ(m_record->holders().size(), 1);
    EXPECT_NE(m_record->holders().first(), personalHolder);

    call(*m_tunnels, hostlink::request::stop, { { hostlink::key::identifier, packetA } }, UserA);
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_slot->holders().isEmpty(); }));
    // Once the last tunnel stops, nothing holds the record and resolv.conf is back to its starting
    // contents.
    EXPECT_TRUE(m_record->holders().isEmpty());
    EXPECT_EQ(read(), before);
}

TEST_F(OneTunnelPerMachineTest, AnOnDemandRestartWaitsWhileAnotherUsersTunnelHoldsTheMachine)
{
    const QString onDemandA = savePacket(UserA, ShortLivedProvider, true);
    savePersonal(UserB, ServerIP);
    // Counts launch calls to the short-lived provider; each restart of A's on-demand tunnel adds
    // one.
    const auto launches = [&] { return m_hosts.calls(ShortLivedProvider, QStringLiteral("launch")).size(); };
    call(*m_tunnels, hostlink::request::start, { { hostlink::key::identifier, onDemandA } }, UserA);
    // One launch followed by an empty slot means A's tunnel has already exited by itself.
    ASSERT_TRUE(kxtest::spinUntil([&] { return launches() == 1 && m_slot->holders().isEmpty(); }));

    // A's tunnel ended by itself; B takes the machine before A's restart is due.
    startPersonal(UserB, Password);
    ASSERT_TRUE(kxtest::spinUntil([&] { return personalStatus(UserB) == VPNStatus::connected; }, 20s));
    // 3.5 s covers the restarts due at 1 and 2 s, which must wait while B holds the machine.
    kxtest::spinUntil([] { return false; }, 3500ms); // restarts due after 1, 2 and 4 s
    EXPECT_EQ(launches(), 1) << "an on-demand restart pushed in beside another user's tunnel";
    EXPECT_EQ(personalStatus(UserB), VPNStatus::connected);

    call(*m_personal, personal::request::stop, {}, UserB);
    // Once B has stopped, the waiting restart has to happen within 15 s.
    EXPECT_TRUE(kxtest::spinUntil([&] { return launches() >= 2; }, 15s)) << "the restart gave up";
    call(*m_tunnels, hostlink::request::stop, { { hostlink::key::identifier, onDemandA } }, UserA);
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_slot->holders().isEmpty(); }));
    call(*m_tunnels, hostlink::request::remove, { { hostlink::key::identifier, onDemandA } }, UserA);
}

TEST_F(OneTunnelPerMachineTest, AStartWaitingForTheUsersOtherTunnelGivesUpInTime)
{
    // This provider ignores the stop, so its tunnel ends only when the host's grace times are
    // over.
    const QString stubborn = savePacket(UserA, StubbornProvider);
    savePersonal(UserA, ServerIP);
    call(*m_tunnels, hostlink::request::start, { { hostlink::key::identifier, stubborn } }, UserA);
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_tunnels->connectionState(stubborn).status == VPNStatus::connected; }));

    // The packet tunnel takes the host's grace times (5 s and 5 s) to end; the personal VPN waits only so long.
    startPersonal(UserA, Password);
    // The personal start is queued at first, while the packet tunnel is asked to end.
    EXPECT_EQ(personalStatus(UserA), VPNStatus::connecting);
    // QueuedStartTimeout is 2 s, well before the packet tunnel's grace times are over, so the
    // queued start must be dropped within 5 s.
    ASSERT_TRUE(kxtest::spinUntil([&] { return personalStatus(UserA) == VPNStatus::disconnected; }, 5s));
    const auto connection = m_personal->connection(UserA);
    EXPECT_FALSE(connection.value(personal::key::lastDisconnectError).toObject().isEmpty())
        << "dropped without a reason";
    // When the start is dropped, the packet tunnel is still ending.
    EXPECT_EQ(m_tunnels->connectionState(stubborn).status, VPNStatus::disconnecting);

    // Once the machine is free, the dropped start does not come back.
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_slot->holders().isEmpty(); }, 20s));
    // 500 ms after the slot is free, the dropped start must not have come back.
    kxtest::spinUntil([] { return false; }, 500ms);
    EXPECT_EQ(personalStatus(UserA), VPNStatus::disconnected);
    EXPECT_TRUE(secrets().isEmpty());
    call(*m_tunnels, hostlink::request::remove, { { hostlink::key::identifier, stubborn } }, UserA);
}

TEST_F(OneTunnelPerMachineTest, ALostTunnelWaitingToComeBackLeavesCharonBeforeAnotherUsersComes)
{
    // B's on-demand tunnel is lost; its secret stays in charon for the restart, and the machine is free.
    personal::PersonalProfile profile;
    profile.enabled = true;
    profile.onDemandEnabled = true;
    profile.onDemandRules = { hostlink::OnDemandRule {} };
    profile.protocolConfiguration = protocol(ServerIP);
    call(*m_personal, personal::request::save, { { personal::key::profile, profile.toJson() } }, UserB);
    savePersonal(UserA, ServerIP);
    startPersonal(UserB, Password);
    ASSERT_TRUE(kxtest::spinUntil([&] { return personalStatus(UserB) == VPNStatus::connected; }, 20s));
    {
        vici::ViciClient client;
        kxtest::runTask(client.connectTo(s_site->strongSwan->clientVici()));
        // Ends B's connection in charon directly, so the host sees a lost tunnel rather than a
        // stop request.
        kxtest::runTask(client.request("terminate", CharonMessages::terminate(UserB, 5000)));
    }
    ASSERT_TRUE(kxtest::spinUntil(
        [&] { return personalStatus(UserB) == VPNStatus::disconnected && m_slot->holders().isEmpty(); }, 10s));
    // The slot is free, but B's secret stays in charon for the restart.
    EXPECT_EQ(secrets(), QList<QByteArray> { idOf(UserB) });

    // A's tunnel comes with A's secret alone.
    startPersonal(UserA, Password);
    ASSERT_TRUE(kxtest::spinUntil([&] { return personalStatus(UserA) == VPNStatus::connected; }, 20s));
    // Starting A's tunnel has to take B's kept secret out of charon.
    EXPECT_EQ(secrets(), QList<QByteArray> { idOf(UserA) });
    // The wait runs past B's first restart, which must not run while A holds the machine.
    kxtest::spinUntil([] { return false; }, 6s); // past B's first restart
    EXPECT_EQ(personalStatus(UserB), VPNStatus::disconnected);
    EXPECT_EQ(secrets(), QList<QByteArray> { idOf(UserA) });
    call(*m_personal, personal::request::stop, {}, UserA);
    // Stopping A leaves the slot empty and charon with none of the host's secrets.
    ASSERT_TRUE(kxtest::spinUntil([&] { return m_slot->holders().isEmpty() && secrets().isEmpty(); }, 20s));
}
