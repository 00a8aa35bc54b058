// The IKEv2 road end to end: a strongSwan responder in one network namespace,
// charon and keldrix-tunneld in another, and the application's IKEv2 service
// in this process talking to the tunnel host over its socket, with the VPN
// password in a real Secret Service.

#include "platform/hostlink/HostClient.h"
#include "platform/tunneld/personal/PersonalProtocol.h"
#include "platform/vici/ViciClient.h"
#include "platform/vici/ViciErrors.h"
#include "tests/support/RunTask.h"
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

const QString ServerIP = QStringLiteral("192.0.2.1");
// A second address of the responder whose certificate and identity name another address.
const QString OtherIdentityServerIP = QStringLiteral("192.0.2.3");
const QString ClientIP = QStringLiteral("192.0.2.2");
const QString InnerHost = QStringLiteral("198.51.100.1");
const QString User = QStringLiteral("alice");
const QString Password = QStringLiteral("s3cret-Passw0rd");
const QString Charon = QStringLiteral("/usr/sbin/charon-systemd");

bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
    const QStringList &environment = {})
{
    QProcess process;
    if (!environment.isEmpty()) {
        auto env = QProcessEnvironment::systemEnvironment();
        for (const auto &entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray strongswanConf(const QString &dir, bool client)
{
    QByteArray conf = "charon {\n"
                      "  load_modular = no\n"
                      "  load = random nonce openssl kdf pem pkcs1 x509 revocation constraints pubkey kernel-libipsec "
                      "kernel-netlink socket-default vici eap-identity eap-mschapv2 attr\n";
    if (client)
        conf += "  retransmit_tries = 2\n  retransmit_timeout = 1.0\n  retransmit_base = 1.4\n";
    conf += "  plugins {\n    vici {\n      socket = unix://" + dir.toUtf8()
        + "/charon.vici\n    }\n  }\n"
          "  filelog {\n    log {\n      path = "
        + dir.toUtf8()
        + "/charon.log\n      time_format = %T\n"
          "      default = 1\n      ike = 2\n      cfg = 2\n      flush_line = yes\n    }\n  }\n}\n"
          "swanctl {\n  load = random nonce openssl pem pkcs1 x509 pubkey\n"
          "  plugins {\n    vici {\n      socket = unix://"
        + dir.toUtf8()
        + "/charon.vici\n    }\n  }\n}\n"
          "pki {\n  load = random nonce openssl pem pkcs1 x509 pubkey\n}\n";
    return conf;
}

QByteArray serverSwanctl()
{
    QByteArray conf = "connections {\n";
    const struct {
        const char *name;
        QString address;
        const char *cert;
        const char *id;
    } connections[] = {
        { "rw", ServerIP, "server.pem", "192.0.2.1" },
        { "rw-other-id", OtherIdentityServerIP, "other.pem", "192.0.2.99" },
    };
    for (const auto &c : connections) {
        conf += QByteArray("  ") + c.name + " {\n    version = 2\n    local_addrs = " + c.address.toUtf8()
            + "\n    pools = vpool\n    send_certreq = no\n"
              "    local {\n      auth = pubkey\n      certs = "
            + c.cert + "\n      id = " + c.id
            + "\n    }\n"
              "    remote {\n      auth = eap-mschapv2\n      eap_id = %any\n    }\n"
              "    children {\n      rw {\n        local_ts = 0.0.0.0/0\n      }\n    }\n  }\n";
    }
    conf += "}\npools {\n  vpool {\n    addrs = 198.51.100.128/25\n  }\n}\n"
            "secrets {\n  eap-alice {\n    id = "
        + User.toUtf8() + "\n    secret = \"" + Password.toUtf8() + "\"\n  }\n}\n";
    return conf;
}

// Both namespaces, both daemons and the tunnel host, for every test of the suite.
class Road {
public:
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

        if (!run("ip", { "netns", "add", m_server }) || !(m_serverMade = true)
            || !run("ip", { "netns", "add", m_client }) || !(m_clientMade = true))
            return fail(why, "cannot create network namespaces");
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
        for (const auto &args : setup) {
            if (!run("ip", args))
                return fail(why, "ip " + args.join(' ').toStdString() + " failed");
        }

        // PKI: the service's CA, the server's certificate for its address, a
        // certificate of the same CA for another address, and a stranger CA.
        const QStringList pkiEnv { "STRONGSWAN_CONF=" + w + "/pki.conf" };
        writeFile(w + "/pki.conf", "pki {\n  load = random nonce openssl pem pkcs1 x509 pubkey\n}\n");
        auto pki = [&](const QString &script) { return run("sh", { "-c", script }, nullptr, pkiEnv); };
        const QString sw = w + "/server/swanctl";
        QDir().mkpath(sw + "/x509ca");
        QDir().mkpath(sw + "/x509");
        QDir().mkpath(sw + "/private");
        const QString issue
            = "pki --pub --in %1.key --type ecdsa | pki --issue --lifetime 30 --cacert ca.pem --cakey ca.key "
              "--dn 'C=XX, O=KELDRIX Test, CN=%2' --san %2 --flag serverAuth --flag ikeIntermediate "
              "--outform pem > %1.pem";
        const QString script = "set -e; cd " + w
            + ";"
              "pki --gen --type ecdsa --size 256 --outform pem > ca.key;"
              "pki --self --ca --lifetime 30 --in ca.key --type ecdsa --dn 'C=XX, O=KELDRIX Test, CN=Test VPN CA' "
              "--outform pem > ca.pem;"
              "pki --gen --type ecdsa --size 256 --outform pem > stranger.key;"
              "pki --self --ca --lifetime 30 --in stranger.key --type ecdsa --dn 'C=XX, O=Stranger, CN=Stranger CA' "
              "--outform pem > stranger.pem;"
              "pki --gen --type ecdsa --size 256 --outform pem > server.key;"
            + issue.arg("server", ServerIP)
            + ";"
              "pki --gen --type ecdsa --size 256 --outform pem > other.key;"
            + issue.arg("other", "192.0.2.99")
            + ";"
              "cp ca.pem "
            + sw + "/x509ca/; cp server.pem other.pem " + sw + "/x509/; cp server.key other.key " + sw + "/private/";
        if (!pki(script))
            return fail(why, "pki failed");
        caPEM = readFile(w + "/ca.pem");
        strangerPEM = readFile(w + "/stranger.pem");

        writeFile(w + "/server/strongswan.conf", strongswanConf(w + "/server", false));
        writeFile(w + "/client/strongswan.conf", strongswanConf(w + "/client", true));
        writeFile(sw + "/swanctl.conf", serverSwanctl());

        if (!startDaemon(
                m_serverCharon, m_server, { "env", "STRONGSWAN_CONF=" + w + "/server/strongswan.conf", Charon })
            || !startDaemon(
                m_clientCharon, m_client, { "env", "STRONGSWAN_CONF=" + w + "/client/strongswan.conf", Charon }))
            return fail(why, "cannot start charon");
        if (!waitForSocket(w + "/server/charon.vici") || !waitForSocket(w + "/client/charon.vici"))
            return fail(why, "charon did not open its VICI socket");
        if (!run("swanctl", { "--load-all" }, nullptr,
                { "STRONGSWAN_CONF=" + w + "/server/strongswan.conf", "SWANCTL_DIR=" + sw }))
            return fail(why, "swanctl --load-all failed on the responder");

        m_hostSocket = w + "/tunneld.sock";
        return startHost(why);
    }

    bool startHost(std::string *why)
    {
        const QString w = m_dir.path();
        const QString tunneld = qEnvironmentVariable("KELDRIX_BINARY_DIR") + "/platform/tunneld/keldrix-tunneld";
        QDir().mkpath(w + "/providers");
        QFile::remove(m_hostSocket);
        if (!startDaemon(m_host, m_client,
                { tunneld, "--socket", m_hostSocket, "--profiles", w + "/profiles", "--providers", w + "/providers",
                    "--vici-socket", w + "/client/charon.vici", "--personal-profiles", w + "/personal" }))
            return fail(why, "cannot start keldrix-tunneld");
        if (!waitForSocket(m_hostSocket))
            return fail(why, "keldrix-tunneld did not open its socket");
        return true;
    }

    /// Stops the tunnel host the way its service manager does; true when it exited by itself.
    bool stopHost()
    {
        m_host.terminate();
        if (m_host.waitForFinished(15000))
            return true;
        m_host.kill();
        m_host.waitForFinished(5000);
        return false;
    }

    void down()
    {
        for (QProcess *process : { &m_host, &m_clientCharon, &m_serverCharon }) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
        if (m_clientMade)
            run("ip", { "netns", "del", m_client });
        if (m_serverMade)
            run("ip", { "netns", "del", m_server });
    }

    bool pingInnerHost()
    {
        return run("ip", { "netns", "exec", m_client, "ping", "-c", "2", "-i", "0.2", "-W", "2", InnerHost });
    }

    QString hostSocket() const { return m_hostSocket; }
    QString clientVici() const { return m_dir.path() + "/client/charon.vici"; }
    QString clientLog() const { return m_dir.path() + "/client/charon.log"; }
    QString hostOutput() { return QString::fromUtf8(m_host.readAllStandardError() + m_host.readAllStandardOutput()); }
    QString personalDirectory() const { return m_dir.path() + "/personal"; }

    QByteArray caPEM;
    QByteArray strangerPEM;

private:
    static bool fail(std::string *why, const std::string &text)
    {
        *why = text;
        return false;
    }

    static bool startDaemon(QProcess &process, const QString &ns, const QStringList &command)
    {
        // "ip netns exec" and "env" exec, so the process id is the daemon's own.
        process.start("ip", QStringList { "netns", "exec", ns } + command);
        return process.waitForStarted(5000);
    }

    static bool waitForSocket(const QString &path)
    {
        return kxtest::spinUntil([&] { return QFile::exists(path); }, 10s);
    }

    QTemporaryDir m_dir;
    QString m_server;
    QString m_client;
    bool m_serverMade = false;
    bool m_clientMade = false;
    QProcess m_serverCharon;
    QProcess m_clientCharon;
    QProcess m_host;
    QString m_hostSocket;
};

class IKEv2EndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_skip.clear();
        if (::geteuid() != 0)
            s_skip = "needs root for network namespaces";
        else if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            s_skip = "needs a Secret Service: run through tests/support/with-secret-service.sh";
        for (const char *tool : { "/usr/sbin/charon-systemd", "/usr/sbin/swanctl", "/usr/bin/pki", "/dev/net/tun" }) {
            if (s_skip.empty() && !QFile::exists(tool))
                s_skip = std::string("missing ") + tool;
        }
        if (s_skip.empty() && !run("ip", { "netns", "list" }))
            s_skip = "ip netns is not usable";
        if (!s_skip.empty())
            return;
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
    struct CharonState {
        int connections = 0;
        int sas = 0;
        int secrets = -1; // -1: the daemon cannot list them
    };
    CharonState charonState()
    {
        CharonState state;
        vici::ViciClient vici;
        kxtest::runTask(vici.connectTo(s_road->clientVici()));
        const auto conns = kxtest::runTask(vici.streamedCommand("list-conns", {}, "list-conn"));
        for (const auto &event : conns.events) {
            for (const auto &entry : event.entries())
                state.connections += entry.name.startsWith("keldrix-personal-") ? 1 : 0;
        }
        const auto sas
            = kxtest::runTask(vici.streamedCommand("list-sas", vici::ViciMessage().set("noblock", "yes"), "list-sa"));
        for (const auto &event : sas.events)
            state.sas += int(event.entries().size());
        try {
            const auto shared = kxtest::runTask(vici.request("get-shared"));
            state.secrets = 0;
            for (const auto &key : shared.list("keys"))
                state.secrets += key.startsWith("keldrix-personal-") ? 1 : 0;
        } catch (const vici::ViciUnknownCommandError &) {
            // Older daemons cannot list their secrets; the other checks still hold.
        }
        return state;
    }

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
        const QByteArray stored = readFile(s_road->personalDirectory() + "/" + entry);
        EXPECT_FALSE(stored.contains(Password.toUtf8())) << entry.toStdString();
    }

    kxtest::runTask(service.start());
    ASSERT_TRUE(kxtest::spinUntil(
        [&] { return m_manager->status() == VPNStatus::connected || m_manager->lastDisconnectError(); }, 20s));
    ASSERT_FALSE(m_manager->lastDisconnectError()) << m_manager->lastDisconnectError()->message().toStdString();
    EXPECT_EQ(kxtest::runTask(service.getStatus()), VPNStatus::connected);
    const auto connectedDate = service.getConnectedDate();
    ASSERT_TRUE(connectedDate.has_value());
    EXPECT_LE(qAbs(connectedDate->secsTo(QDateTime::currentDateTimeUtc())), 30);

    EXPECT_TRUE(s_road->pingInnerHost()) << "no traffic through the tunnel";
    EXPECT_EQ(charonState().sas, 1);

    service.stop();
    kxtest::runTask(service.waitDisconnected());
    EXPECT_EQ(m_manager->status(), VPNStatus::disconnected);
    EXPECT_FALSE(service.getConnectedDate().has_value());
    EXPECT_FALSE(m_manager->lastDisconnectError());
    EXPECT_FALSE(s_road->pingInnerHost()) << "the inner host is still reachable after the stop";
    const auto state = charonState();
    EXPECT_EQ(state.connections, 0);
    EXPECT_EQ(state.sas, 0);
    EXPECT_LE(state.secrets, 0);

    kxtest::runTask(service.remove());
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
        ASSERT_TRUE(kxtest::spinUntil([&] { return m_manager->lastDisconnectError().has_value(); }, 20s));
        EXPECT_EQ(m_manager->status(), VPNStatus::disconnected);
        const auto &error = *m_manager->lastDisconnectError();
        EXPECT_EQ(error.domain(), personal::PersonalVPNError::domain);
        EXPECT_EQ(error.code(), c.code) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(c.password)) << "the error carries the password";
        const auto state = charonState();
        EXPECT_EQ(state.connections, 0);
        EXPECT_EQ(state.sas, 0);
        EXPECT_LE(state.secrets, 0);
        EXPECT_FALSE(s_road->pingInnerHost());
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

    EXPECT_TRUE(s_road->stopHost()) << "keldrix-tunneld did not exit on SIGTERM";
    const auto state = charonState();
    EXPECT_EQ(state.connections, 0);
    EXPECT_EQ(state.sas, 0);
    EXPECT_LE(state.secrets, 0);

    std::string why;
    ASSERT_TRUE(s_road->startHost(&why)) << why;
    m_client = std::make_unique<hostlink::HostClient>(s_road->hostSocket());
    m_manager = std::make_unique<PersonalVPNManager>(*m_client);
    IKEv2VPNService after(std::nullopt, false, false, m_manager.get());
    EXPECT_EQ(kxtest::runTask(after.getStatus()), VPNStatus::disconnected);
    kxtest::runTask(after.remove());
}
