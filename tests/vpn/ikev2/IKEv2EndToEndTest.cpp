// The IKEv2 road end to end: a strongSwan responder in one network namespace,
// charon and keldrix-tunneld in another, and the application's IKEv2 service
// in this process talking to the tunnel host over its socket, with the VPN
// password in a real Secret Service.

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/vici/ViciClient.h"
#include "tests/support/RunCommand.h"
#include "tests/support/RunTask.h"
#include "tests/vpn/ikev2/StrongSwanSite.h"
#include "vpn/ikev2/IKEv2Error.h"
#include "vpn/ikev2/IKEv2VPNService.h"
#include "vpn/ikev2/PersonalVPNManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kx;
using namespace std::chrono_literals;

namespace {

// The responder's address on the shared link, and the server address of the cases meant to
// connect.
const QString ServerIP = QStringLiteral("192.0.2.1");
// A second address of the responder whose certificate and identity name another address.
const QString OtherIdentityServerIP = QStringLiteral("192.0.2.3");
// The client namespace's address on the same /24 link.
const QString ClientIP = QStringLiteral("192.0.2.2");
// Lives on the server's loopback as a /32, so the client namespace reaches it only through the
// tunnel; pingInnerHost tells whether the tunnel carries traffic.
const QString InnerHost = QStringLiteral("198.51.100.1");
// The DNS server the responder hands out with the inner address.
const QString ServerDNS = QStringLiteral("198.51.100.53");
const QString User = QStringLiteral("alice");
const QString Password = QStringLiteral("s3cret-Passw0rd");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool run(const QString &program, const QStringList &arguments)
{
    return kxtest::runCommand(program, arguments);
}

// Both namespaces, both daemons and the tunnel host, for every test of the suite.
class Road {
public:
    // Builds the road in order: namespaces, the client's resolv.conf, the veth link and addresses,
    // the strongSwan site, then the tunnel host. A failure returns false with the reason in why.
    // The tag is the process ID followed by a number from 1000 to 9998; for example, pid 4321 and
    // 5678 give "43215678". The veth names take only the tag's last eight characters, which keeps
    // them within the kernel's 15-character interface names.
    bool up(std::string *why)
    {
        if (!m_dir.isValid())
            return fail(why, "no temporary directory");
        const QString tag = QStringLiteral("%1%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000, 9999));
        m_server = QStringLiteral("kxiks") + tag;
        m_client = QStringLiteral("kxikc") + tag;
        const QString w = m_dir.path();
        const QString vs = QStringLiteral("kxvs") + tag.right(8);
        const QString vc = QStringLiteral("kxvc") + tag.right(8);

        // An assignment yields true, so !(flag = true) is false and the chain goes on. Each flag
        // is set the moment its namespace exists, and down() deletes only those namespaces.
        if (!run("ip", { "netns", "add", m_server }) || !(m_serverMade = true)
            || !run("ip", { "netns", "add", m_client }) || !(m_clientMade = true))
            return fail(why, "cannot create network namespaces");
        // The tunnel host (run by "ip netns exec") sees this file as /etc/resolv.conf: the machine's stays.
        QDir().mkpath("/etc/netns/" + m_client);
        // A write shorter than the content counts as a failure.
        QFile resolv(resolvConf());
        if (!resolv.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || resolv.write(ResolvBefore) != ResolvBefore.size())
            return fail(why, "cannot write the client namespace's resolv.conf");
        resolv.close();
        // One veth pair with an end in each namespace. The server end carries both responder
        // addresses, and the inner host sits on the server's loopback.
        const QList<QStringList> setup = {
            { "link", "add", vs, "netns", m_server, "type", "veth", "peer", "name", vc, "netns", m_client },
            { "-n", m_server, "addr", "add", ServerIP + "/24", "dev", vs },
            { "-n", m_server, "addr", "add", OtherIdentityServerIP + "/24", "dev", vs },
            { "-n", m_client, "addr", "add", ClientIP + "/24", "dev", vc },
            { "-n", m_server, "link", "set", "lo", "up" },
            { "-n", m_client, "link", "set", "lo", "up" },
            { "-n", m_server, "link", "set", vs, "up" },
            { "-n", m_client, "link", "set", vc, "up" },
            { "-n", m_server, "addr", "add", InnerHost + "/32", "dev", "lo" },
        };
        // Stops at the first failing step and reports its full ip command line.
        for (const auto &args : setup) {
            if (!run("ip", args))
                return fail(why, "ip " + args.join(' ').toStdString() + " failed");
        }

        // The service's CA with the server's certificate for its address, and a certificate of the same CA
        // for another address on a second address of the responder.
        m_site = std::make_unique<kxtest::StrongSwanSite>(w);
        const kxtest::StrongSwanSite::Settings site { m_server, m_client,
            { { "rw", ServerIP, ServerIP }, { "rw-other-id", OtherIdentityServerIP, "192.0.2.99" } },
            "198.51.100.128/25", User, Password, ServerDNS };
        if (const auto error = m_site->up(site))
            return fail(why, error->toStdString());
        // Kept so tests can build configs that trust the service's CA or, with strangerPEM,
        // another one.
        caPEM = m_site->caPEM();
        strangerPEM = m_site->strangerPEM();

        // Fixed once here, so every later startHost reuses the same path.
        m_hostSocket = w + "/tunneld.sock";
        return startHost(why);
    }

    // Runs keldrix-tunneld inside the client namespace, pointed at the client charon's vici socket
    // and DNS file. Its profiles, personal profiles and network record live under the temporary
    // directory, so a restarted host finds what the previous one left.
    bool startHost(std::string *why)
    {
        const QString w = m_dir.path();
        const QString tunneld = qEnvironmentVariable("KELDRIX_BINARY_DIR") + "/platform/tunneld/keldrix-tunneld";
        QDir().mkpath(w + "/providers");
        // A socket file left by a killed host would make waitForSocket succeed at once, before the
        // new host listens.
        QFile::remove(m_hostSocket);
        if (!startDaemon(m_host, m_client,
                { tunneld, "--socket", m_hostSocket, "--profiles", w + "/profiles", "--providers", w + "/providers",
                    "--vici-socket", m_site->clientVici(), "--personal-profiles", w + "/personal", "--network-record",
                    w + "/network-changes.json", "--charon-dns-file", m_site->clientDnsFile() }))
            return fail(why, "cannot start keldrix-tunneld");
        if (!waitForSocket(m_hostSocket))
            return fail(why, "keldrix-tunneld did not open its socket");
        return true;
    }

    /// Stops the tunnel host the way its service manager does; true when it exited by itself.
    bool stopHost()
    {
        // SIGTERM first with up to 15 s to exit; otherwise SIGKILL.
        m_host.terminate();
        if (m_host.waitForFinished(15000))
            return true;
        m_host.kill();
        m_host.waitForFinished(5000);
        return false;
    }

    /// The host dies at once, leaving what it applied in place.
    void killHost()
    {
        // No SIGTERM, so the host gets no chance to undo its routes, resolv.conf or charon state.
        m_host.kill();
        m_host.waitForFinished(5000);
    }

    /// The client's resolv.conf, as the tunnel host sees it.
    QString resolvConf() const { return "/etc/netns/" + m_client + "/resolv.conf"; }

    /// The client namespace's IPv6 routes and its resolv.conf. Routes the kernel makes for
    /// addresses are left out: link-local addresses come up on their own time.
    QByteArray networkState() const
    {
        QProcess ip;
        ip.start("ip", { "-n", m_client, "-6", "route", "show", "table", "all" });
        ip.waitForFinished(10000);
        QByteArray routes;
        for (const QByteArray &line : ip.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty() && !line.contains(" proto kernel "))
                routes += line + '\n';
        }
        // Compared before and after a tunnel: equal texts mean the IPv6 block and the DNS change
        // are both gone.
        return routes + readFile(resolvConf());
    }

    /// Ends the user's tunnel in charon behind the host's back, as a server going away would.
    void endTunnelInCharon()
    {
        // The IKE SA's name ends with this process's user ID; for example, it is
        // "keldrix-personal-0" when run as root. The request sets force and a 5000 ms timeout.
        kx::vici::ViciClient vici;
        kxtest::runTask(vici.connectTo(m_site->clientVici()));
        kxtest::runTask(vici.request("terminate",
            kx::vici::ViciMessage()
                .set("ike", "keldrix-personal-" + QByteArray::number(uint(::getuid())))
                .set("timeout", "5000")
                .set("force", "yes")));
    }

    // Stops the host before the strongSwan site, and deletes the namespaces and the client's
    // /etc/netns directory last, each only if it was made, so it also serves after a partial up().
    void down()
    {
        if (m_host.state() != QProcess::NotRunning)
            stopHost();
        if (m_site)
            m_site->down();
        if (m_clientMade) {
            run("ip", { "netns", "del", m_client });
            QDir("/etc/netns/" + m_client).removeRecursively();
        }
        if (m_serverMade)
            run("ip", { "netns", "del", m_server });
    }

    bool pingInnerHost()
    {
        // Two echo requests 0.2 s apart, each waiting at most 2 s, sent from inside the client
        // namespace.
        return run("ip", { "netns", "exec", m_client, "ping", "-c", "2", "-i", "0.2", "-W", "2", InnerHost });
    }

    QString hostSocket() const { return m_hostSocket; }
    QString clientLog() const { return m_site->clientLog(); }
    kxtest::StrongSwanSite::ClientState charonState() const { return m_site->clientState(); }
    // Reading drains QProcess's buffers, so each call returns only the output written since the
    // previous call.
    QString hostOutput() { return QString::fromUtf8(m_host.readAllStandardError() + m_host.readAllStandardOutput()); }
    QString personalDirectory() const { return m_dir.path() + "/personal"; }

    QByteArray caPEM;
    QByteArray strangerPEM;
    // The client's resolv.conf as written at setup; every undo must restore exactly this.
    static inline const QByteArray ResolvBefore = "nameserver 192.0.2.53\n";

private:
    // Lets callers write return fail(why, ...).
    static bool fail(std::string *why, const std::string &text)
    {
        *why = text;
        return false;
    }

    static bool startDaemon(QProcess &process, const QString &ns, const QStringList &command)
    {
        // "ip netns exec" and "env" exec, so the process id is the daemon's own.
        process.start("ip", QStringList { "netns", "exec", ns } + command);
        // Waits only for the process to start; readiness is left to the caller, as startHost
        // checks its socket.
        return process.waitForStarted(5000);
    }

    static bool waitForSocket(const QString &path)
    {
        return kxtest::spinUntil([&] { return QFile::exists(path); }, 10s);
    }

    // Holds the host's socket, profiles and records; removed with the Road.
    QTemporaryDir m_dir;
    QString m_server;
    QString m_client;
    bool m_serverMade = false;
    bool m_clientMade = false;
    std::unique_ptr<kxtest::StrongSwanSite> m_site;
    QProcess m_host;
    QString m_hostSocket;
};

class IKEv2EndToEndTest : public ::testing::Test {
protected:
    // Runs once for the suite. It checks root, a session bus, the strongSwan tools and ip netns,
    // keeping the first problem found as the skip reason. The Road is built only when nothing is
    // missing. If the Road cannot come up, the reason goes to s_failure, and every test then fails
    // with it instead of skipping.
    static void SetUpTestSuite()
    {
        s_skip.clear();
        if (::geteuid() != 0)
            s_skip = "needs root for network namespaces";
        else if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            s_skip = "needs a Secret Service: run through tests/support/with-secret-service.sh";
        if (const auto tool = kxtest::StrongSwanSite::missingTool(); s_skip.empty() && tool)
            s_skip = "missing " + tool->toStdString();
        if (s_skip.empty() && !run("ip", { "netns", "list" }))
            s_skip = "ip netns is not usable";
        if (!s_skip.empty())
            return;
        // Kept even when up() fails, so TearDownTestSuite still removes what was made.
        s_road = new Road;
        std::string why;
        if (!s_road->up(&why))
            s_failure = why;
    }

    static void TearDownTestSuite()
    {
        if (s_road) {
            s_road->down();
            delete s_road;
            s_road = nullptr;
        }
    }

    // Each test gets its own host connection and manager on the shared host; tests that restart
    // the host replace both.
    void SetUp() override
    {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
        ASSERT_TRUE(s_failure.empty()) << s_failure;
        m_client = std::make_unique<hostlink::HostClient>(s_road->hostSocket());
        m_manager = std::make_unique<PersonalVPNManager>(*m_client);
    }

    void TearDown() override
    {
        // Only on failure: the tail of the client charon log and the host's output so far.
        if (HasFailure() && s_road) {
            std::cerr << "--- client charon log (tail) ---\n"
                      << readFile(s_road->clientLog()).right(4000).toStdString() << "\n--- keldrix-tunneld ---\n"
                      << s_road->hostOutput().toStdString() << std::endl;
        }
    }

    IKEv2Config config(const QString &server, const QByteArray &ca, const QString &password)
    {
        return *IKEv2Config::make(QStringLiteral("net.ZORVENTIAL.KELDRIXforMac"), QStringLiteral("S1"),
            QStringLiteral("203.0.113.7"), server, User, password, QString::fromLatin1(ca));
    }

    // What charon holds for us: our connections, SAs and secrets.
    static kxtest::StrongSwanSite::ClientState charonState() { return s_road->charonState(); }

    static inline Road *s_road = nullptr;
    static inline std::string s_skip;
    static inline std::string s_failure;
    std::unique_ptr<hostlink::HostClient> m_client;
    std::unique_ptr<PersonalVPNManager> m_manager;
};

} // namespace

TEST_F(IKEv2EndToEndTest, ConnectsCarriesTrafficAndDisconnects)
{
    const auto c = config(ServerIP, s_road->caPEM, Password);
    IKEv2VPNService service(c, false, false, m_manager.get());
    kxtest::runTask(service.load(c));
    EXPECT_EQ(service.getProfileName(), QString("S1"));
    EXPECT_EQ(kxtest::runTask(service.getStatus()), VPNStatus::disconnected);

    // Nothing of the password reaches the host's disk.
    for (const auto &entry : QDir(s_road->personalDirectory()).entryList(QDir::Files)) {
        // The password lives only in the Secret Service, so no file the host wrote under personal
        // may contain it.
        const QByteArray stored = readFile(s_road->personalDirectory() + "/" + entry);
        EXPECT_FALSE(stored.contains(Password.toUtf8())) << entry.toStdString();
    }

    // Taken before start, so the stop can be checked against exactly this state.
    const QByteArray before = s_road->networkState();
    kxtest::runTask(service.start());
    // Stops waiting as soon as either outcome shows, so a failed connect does not cost the full 20
    // s; the next assertion tells which outcome it was.
    ASSERT_TRUE(kxtest::spinUntil(
        [&] { return m_manager->status() == VPNStatus::connected || m_manager->lastDisconnectError(); }, 20s));
    ASSERT_FALSE(m_manager->lastDisconnectError()) << m_manager->lastDisconnectError()->message().toStdString();
    EXPECT_EQ(kxtest::runTask(service.getStatus()), VPNStatus::connected);
    const auto connectedDate = service.getConnectedDate();
    ASSERT_TRUE(connectedDate.has_value());
    // The connected date must lie within 30 s of now, either way.
    EXPECT_LE(qAbs(connectedDate->secsTo(QDateTime::currentDateTimeUtc())), 30);

    EXPECT_TRUE(s_road->pingInnerHost()) << "no traffic through the tunnel";
    EXPECT_EQ(charonState().sas, 1);
    // The server's DNS and an IPv6 block while the tunnel is up.
    const QByteArray up = s_road->networkState();
    EXPECT_TRUE(up.contains("nameserver " + ServerDNS.toUtf8())) << up.toStdString();
    // ::/1 and 8000::/1 together cover all of IPv6, and each is more specific than a ::/0 default,
    // so IPv6 goes nowhere while the tunnel is up.
    EXPECT_TRUE(up.contains("unreachable ::/1") && up.contains("unreachable 8000::/1")) << up.toStdString();

    kxtest::runTask(service.stop());
    kxtest::runTask(service.waitDisconnected());
    EXPECT_EQ(m_manager->status(), VPNStatus::disconnected);
    EXPECT_FALSE(service.getConnectedDate().has_value());
    EXPECT_FALSE(m_manager->lastDisconnectError());
    EXPECT_FALSE(s_road->pingInnerHost()) << "the inner host is still reachable after the stop";
    // Equal to before: the IPv6 block and the server's DNS are both gone.
    EXPECT_EQ(s_road->networkState(), before);
    const auto state = charonState();
    EXPECT_EQ(state.connections, 0);
    EXPECT_EQ(state.sas, 0);
    EXPECT_LE(state.secrets, 0);

    kxtest::runTask(service.remove());
    // After remove, status says invalid rather than disconnected.
    EXPECT_EQ(kxtest::runTask(service.getStatus()), VPNStatus::invalid);
}

TEST_F(IKEv2EndToEndTest, FailedConnectionsSayWhyAndLeaveNothingRunning)
{
    struct Case {
        const char *name;
        QString server;
        QByteArray ca;
        QString password;
        int code;
    };
    // Each case breaks one thing and expects its own PersonalVPNError code: the password, the CA
    // the client trusts, or the identity the server proves at its second address.
    const Case cases[] = {
        { "wrong password", ServerIP, s_road->caPEM, QStringLiteral("not-the-password"),
            personal::PersonalVPNError::authenticationFailed },
        { "server certificate from another CA", ServerIP, s_road->strangerPEM, Password,
            personal::PersonalVPNError::serverCertificateUntrusted },
        { "server proves another identity than its address", OtherIdentityServerIP, s_road->caPEM, Password,
            personal::PersonalVPNError::serverRefusedAuthentication },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cfg = config(c.server, c.ca, c.password);
        IKEv2VPNService service(cfg, false, false, m_manager.get());
        kxtest::runTask(service.load(cfg));
        kxtest::runTask(service.start());
        // Waits only for an error, so a case that connected fails here after 20 s.
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->lastDisconnectError().has_value(); }, 20s));
        EXPECT_EQ(m_manager->status(), VPNStatus::disconnected);
        const auto &error = *m_manager->lastDisconnectError();
        EXPECT_EQ(error.domain(), personal::PersonalVPNError::domain);
        EXPECT_EQ(error.code(), c.code) << error.message().toStdString();
        // The message must not repeat the case's password.
        EXPECT_FALSE(error.message().contains(c.password)) << "the error carries the password";
        const auto state = charonState();
        EXPECT_EQ(state.connections, 0);
        EXPECT_EQ(state.sas, 0);
        EXPECT_LE(state.secrets, 0);
        EXPECT_FALSE(s_road->pingInnerHost());
        // Removing the profile makes the next case start from none.
        kxtest::runTask(service.remove());
    }
}

TEST_F(IKEv2EndToEndTest, HostGoingDownTakesItsTunnelAlong)
{
    const auto c = config(ServerIP, s_road->caPEM, Password);
    IKEv2VPNService service(c, false, false, m_manager.get());
    kxtest::runTask(service.load(c));
    kxtest::runTask(service.start());
    ASSERT_TRUE(kxtest::spinUntil(
        [&] { return m_manager->status() == VPNStatus::connected || m_manager->lastDisconnectError(); }, 20s));
    ASSERT_EQ(m_manager->status(), VPNStatus::connected);
    ASSERT_EQ(charonState().sas, 1);

    // SIGTERM alone must make the host take down its charon connection, SA and secret before it
    // exits within 15 s.
    EXPECT_TRUE(s_road->stopHost()) << "keldrix-tunneld did not exit on SIGTERM";
    const auto state = charonState();
    EXPECT_EQ(state.connections, 0);
    EXPECT_EQ(state.sas, 0);
    EXPECT_LE(state.secrets, 0);

    std::string why;
    ASSERT_TRUE(s_road->startHost(&why)) << why;
    // The old connection ended with the host, so a new client and manager talk to the restarted
    // one.
    m_client = std::make_unique<hostlink::HostClient>(s_road->hostSocket());
    m_manager = std::make_unique<PersonalVPNManager>(*m_client);
    // A service without a config still reads the host's status, which after the restart must be
    // disconnected.
    IKEv2VPNService after(std::nullopt, false, false, m_manager.get());
    EXPECT_EQ(kxtest::runTask(after.getStatus()), VPNStatus::disconnected);
    kxtest::runTask(after.remove());
}

TEST_F(IKEv2EndToEndTest, AHostThatDiesHasItsNetworkChangesUndoneAtItsNextStart)
{
    struct Case {
        const char *name;
        bool tunnelEndsMeanwhile;
    };
    const Case cases[] = {
        { "the tunnel ended while the host was down: nothing of it stays", true },
        { "the tunnel outlived the host: it is taken up again, with its DNS and IPv6 block", false },
    };
    // Each case connects, kills the host with SIGKILL and restarts it; the cases differ only in
    // whether charon still holds the tunnel when the new host starts.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = s_road->networkState();
        const auto cfg = config(ServerIP, s_road->caPEM, Password);
        IKEv2VPNService service(cfg, false, false, m_manager.get());
        kxtest::runTask(service.load(cfg));
        kxtest::runTask(service.start());
        ASSERT_TRUE(kxtest::spinUntil(
            [&] { return m_manager->status() == VPNStatus::connected || m_manager->lastDisconnectError(); }, 20s));
        ASSERT_EQ(m_manager->status(), VPNStatus::connected);
        const QByteArray up = s_road->networkState();
        ASSERT_TRUE(up.contains("nameserver " + ServerDNS.toUtf8())) << up.toStdString();

        s_road->killHost();
        // The kill undid nothing, so any cleanup seen later is the restarted host's own.
        EXPECT_EQ(s_road->networkState(), up) << "nothing undid it before the restart";
        if (c.tunnelEndsMeanwhile) {
            // The SA ends behind the host's back, and the wait makes sure it is gone before the
            // host restarts.
            s_road->endTunnelInCharon();
            ASSERT_TRUE(kxtest::spinUntil([&] { return charonState().sas == 0; }, 10s));
        }
        std::string why;
        ASSERT_TRUE(s_road->startHost(&why)) << why;
        m_client = std::make_unique<hostlink::HostClient>(s_road->hostSocket());
        m_manager = std::make_unique<PersonalVPNManager>(*m_client);
        IKEv2VPNService after(cfg, false, false, m_manager.get());
        if (c.tunnelEndsMeanwhile) {
            // The new host must bring back the state from before the connect within 10 s.
            EXPECT_TRUE(kxtest::spinUntil([&] { return s_road->networkState() == before; }, 10s))
                << s_road->networkState().toStdString();
            EXPECT_EQ(kxtest::runTask(after.getStatus()), VPNStatus::disconnected);
        } else {
            // With the SA still in charon, status must turn connected while the DNS and IPv6 block
            // stay as they were and traffic still flows.
            ASSERT_TRUE(
                kxtest::spinUntil([&] { return kxtest::runTask(after.getStatus()) == VPNStatus::connected; }, 10s));
            EXPECT_EQ(s_road->networkState(), up);
            EXPECT_TRUE(s_road->pingInnerHost());
        }
        // In both cases a normal stop must restore the state from before, so the second case
        // starts clean.
        kxtest::runTask(after.stop());
        kxtest::runTask(after.waitDisconnected());
        EXPECT_EQ(s_road->networkState(), before);
        EXPECT_EQ(charonState().sas, 0);
        kxtest::runTask(after.remove());
    }
}
