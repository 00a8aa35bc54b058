/*
 * Builds a two-daemon strongSwan test site under one directory and takes it down again. up() works
 * in a fixed order: makePKI issues a CA, a stranger CA and one certificate per gateway with the
 * pki tool; daemonConf and responderSwanctl write each daemon's configuration; startCharon
 * launches each charon inside its network namespace and waits for its VICI socket; swanctl then
 * loads the responder's connections. down(), also run by the destructor, stops the client before
 * the responder. clientState asks the client's charon over VICI how many prefixed connections, SAs
 * and shared secrets it holds.
 */
#include "tests/vpn/ikev2/StrongSwanSite.h"

#include "platform/vici/ViciClient.h"
#include "platform/vici/ViciErrors.h"
#include "tests/support/RunCommand.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace kxtest {

namespace {

// The daemon both charons run; missingTool checks the same path first, so a test can skip before
// up() tries to start it.
const QString Charon = QStringLiteral("/usr/sbin/charon-systemd");

bool writeFile(const QString &path, const QByteArray &content)
{
    // Creates the parent directory first, so responder/ and client/ files can be written before
    // anything else made those directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // False when the file cannot be opened or the write comes up short, which up() turns into its
    // configuration error.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or absent file gives an empty array, so caPEM() or strangerPEM() before up()
    // returns empty rather than failing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both roles share one plugin list; only the client adds the resolve plugin and the short
// retransmit schedule, e.g. 2 tries at 1.0 s with base 1.4 wait about 1.0 + 1.4 + 1.96 ≈ 4.4 s.
QByteArray daemonConf(const QString &dir, bool client)
{
    QByteArray conf = "charon {\n"
                      "  load_modular = no\n"
                      "  load = random nonce openssl kdf pem pkcs1 x509 revocation constraints pubkey kernel-libipsec "
                      "kernel-netlink socket-default vici eap-identity eap-mschapv2 attr";
    // The load line above has no newline of its own; this ternary ends it, with or without
    // resolve.
    conf += client ? " resolve\n" : "\n";
    // The client gives up on a silent server in seconds, not minutes.
    if (client)
        conf += "  retransmit_tries = 2\n  retransmit_timeout = 1.0\n  retransmit_base = 1.4\n";
    // Each charon gets its socket in its own directory; startCharon waits for this file, and the
    // swanctl section names the same socket so swanctl under this STRONGSWAN_CONF reaches this
    // daemon.
    conf += "  plugins {\n    vici {\n      socket = unix://" + dir.toUtf8() + "/charon.vici\n    }\n";
    if (client)
        conf += "    resolve {\n      file = " + dir.toUtf8() + "/charon-dns.conf\n    }\n";
    // Lines are flushed as written, so tests can read charon.log while the daemon still runs.
    conf += "  }\n"
            "  filelog {\n    log {\n      path = "
        + dir.toUtf8()
        + "/charon.log\n      time_format = %T\n"
          "      default = 1\n      ike = 2\n      cfg = 2\n      flush_line = yes\n    }\n  }\n}\n"
          "swanctl {\n  load = random nonce openssl pem pkcs1 x509 pubkey\n"
          "  plugins {\n    vici {\n      socket = unix://"
        + dir.toUtf8() + "/charon.vici\n    }\n  }\n}\n";
    return conf;
}

// One connection per gateway, named after it: the responder proves itself with <name>.pem from
// makePKI, the client logs in with EAP-MSCHAPv2 under any EAP identity, checked against the single
// eap-user secret.
QByteArray responderSwanctl(const StrongSwanSite::Settings &s)
{
    QByteArray conf = "connections {\n";
    for (const auto &g : s.gateways) {
        conf += "  " + g.name.toUtf8() + " {\n    version = 2\n    local_addrs = " + g.address.toUtf8()
            + "\n    pools = vpool\n    send_certreq = no\n"
              "    local {\n      auth = pubkey\n      certs = "
            + g.name.toUtf8() + ".pem\n      id = " + g.identity.toUtf8()
            + "\n    }\n"
              "    remote {\n      auth = eap-mschapv2\n      eap_id = %any\n    }\n"
              "    children {\n      rw {\n        local_ts = 0.0.0.0/0\n      }\n    }\n  }\n";
    }
    conf += "}\npools {\n  vpool {\n    addrs = " + s.pool.toUtf8() + "\n";
    // With an empty dns the pool hands out addresses only.
    if (!s.dns.isEmpty())
        conf += "    dns = " + s.dns.toUtf8() + "\n";
    conf += "  }\n}\n"
            "secrets {\n  eap-user {\n    id = "
        + s.user.toUtf8() + "\n    secret = \"" + s.password.toUtf8() + "\"\n  }\n}\n";
    return conf;
}

// The service's CA, a certificate of it for every gateway's identity, and a stranger CA.
bool makePKI(const QString &dir, const QList<StrongSwanSite::Gateway> &gateways)
{
    // swanctl loads CA certificates from x509ca, its own certificates from x509 and keys from
    // private, so the script copies into exactly these.
    const QString sw = dir + "/responder/swanctl";
    for (const char *sub : { "/x509ca", "/x509", "/private" })
        QDir().mkpath(sw + sub);
    // pki reads this configuration through STRONGSWAN_CONF, which limits it to the plugins it
    // needs.
    if (!writeFile(dir + "/pki.conf", "pki {\n  load = random nonce openssl pem pkcs1 x509 pubkey\n}\n"))
        return false;
    const QString issue = "pki --gen --type ecdsa --size 256 --outform pem > %1.key;"
                          "pki --pub --in %1.key --type ecdsa | pki --issue --lifetime 30 --cacert ca.pem "
                          "--cakey ca.key --dn 'C=XX, O=KELDRIX Test, CN=%2' --san %2 --flag serverAuth "
                          "--flag ikeIntermediate --outform pem > %1.pem;"
                          "cp %1.pem '"
        + sw + "/x509/'; cp %1.key '" + sw + "/private/';";
    // set -e stops the shell at the first failing command, so runCommand reports the failure; the
    // stranger CA is never copied into x509ca.
    QString script = "set -e; cd '" + dir
        + "';"
          "pki --gen --type ecdsa --size 256 --outform pem > ca.key;"
          "pki --self --ca --lifetime 30 --in ca.key --type ecdsa --dn 'C=XX, O=KELDRIX Test, CN=Test VPN CA' "
          "--outform pem > ca.pem;"
          "pki --gen --type ecdsa --size 256 --outform pem > stranger.key;"
          "pki --self --ca --lifetime 30 --in stranger.key --type ecdsa --dn 'C=XX, O=Stranger, CN=Stranger CA' "
          "--outform pem > stranger.pem;"
          "cp ca.pem '"
        + sw + "/x509ca/';";
    for (const auto &g : gateways)
        script += issue.arg(g.name, g.identity);
    return runCommand("sh", { "-c", script }, nullptr, { "STRONGSWAN_CONF=" + dir + "/pki.conf" });
}

// Succeeds only once the process started and its VICI socket exists within 10 s, the sign that
// charon accepts commands.
bool startCharon(QProcess &process, const QString &netns, const QString &dir)
{
    // "ip netns exec" and "env" exec, so the process id is the daemon's own.
    process.start("ip", { "netns", "exec", netns, "env", "STRONGSWAN_CONF=" + dir + "/strongswan.conf", Charon });
    return process.waitForStarted(5000) && kxtest::spinUntil([&] { return QFile::exists(dir + "/charon.vici"); }, 10s);
}

void stop(QProcess &process)
{
    // A process never started or already ended is left alone, so down() before up() or twice does
    // nothing.
    if (process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first so charon can close down; kill only when it is still running after 5 s.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

std::optional<QString> StrongSwanSite::missingTool()
{
    // Checked in order, so only the first missing tool is reported.
    for (const char *tool : { "/usr/sbin/charon-systemd", "/usr/sbin/swanctl", "/usr/bin/pki", "/dev/net/tun" }) {
        if (!QFileInfo::exists(tool))
            return QString::fromLatin1(tool);
    }
    return std::nullopt;
}

StrongSwanSite::StrongSwanSite(QString directory)
    : m_dir(std::move(directory))
{ }

StrongSwanSite::~StrongSwanSite()
{
    down();
}

std::optional<QString> StrongSwanSite::up(const Settings &settings)
{
    // An early return leaves a daemon that did start running; down() or the destructor stops it.
    if (!makePKI(m_dir, settings.gateways))
        return QStringLiteral("pki failed");
    if (!writeFile(m_dir + "/responder/strongswan.conf", daemonConf(m_dir + "/responder", false))
        || !writeFile(m_dir + "/client/strongswan.conf", daemonConf(m_dir + "/client", true))
        || !writeFile(m_dir + "/responder/swanctl/swanctl.conf", responderSwanctl(settings)))
        return QStringLiteral("cannot write the strongSwan configuration");
    if (!startCharon(m_responder, settings.responderNamespace, m_dir + "/responder")
        || !startCharon(m_client, settings.clientNamespace, m_dir + "/client"))
        return QStringLiteral("charon did not come up");
    // SWANCTL_DIR points swanctl at the responder's swanctl.conf and certificates; it needs the
    // responder's socket, which startCharon already waited for.
    if (!runCommand("swanctl", { "--load-all" }, nullptr,
            { "STRONGSWAN_CONF=" + m_dir + "/responder/strongswan.conf",
                "SWANCTL_DIR=" + m_dir + "/responder/swanctl" }))
        return QStringLiteral("swanctl --load-all failed on the responder");
    return std::nullopt;
}

void StrongSwanSite::down()
{
    stop(m_client);
    stop(m_responder);
}

QByteArray StrongSwanSite::caPEM() const
{
    return readFile(m_dir + "/ca.pem");
}
QByteArray StrongSwanSite::strangerPEM() const
{
    return readFile(m_dir + "/stranger.pem");
}
QString StrongSwanSite::clientVici() const
{
    return m_dir + "/client/charon.vici";
}
QString StrongSwanSite::clientLog() const
{
    return m_dir + "/client/charon.log";
}
QString StrongSwanSite::clientDnsFile() const
{
    return m_dir + "/client/charon-dns.conf";
}
QString StrongSwanSite::responderLog() const
{
    return m_dir + "/responder/charon.log";
}

StrongSwanSite::ClientState StrongSwanSite::clientState() const
{
    ClientState state;
    kx::vici::ViciClient vici;
    // A fresh VICI connection each call; runTask blocks until each answer.
    kxtest::runTask(vici.connectTo(clientVici()));
    const auto conns = kxtest::runTask(vici.streamedCommand("list-conns", {}, "list-conn"));
    for (const auto &event : conns.events) {
        for (const auto &entry : event.entries())
            state.connections += entry.name.startsWith("keldrix-personal-") ? 1 : 0;
    }
    const auto sas
        = kxtest::runTask(vici.streamedCommand("list-sas", kx::vici::ViciMessage().set("noblock", "yes"), "list-sa"));
    for (const auto &event : sas.events)
        state.sas += int(event.entries().size());
    try {
        const auto shared = kxtest::runTask(vici.request("get-shared"));
        // secrets leaves -1 unless the daemon answered get-shared.
        state.secrets = 0;
        for (const auto &key : shared.list("keys"))
            state.secrets += key.startsWith("keldrix-personal-") ? 1 : 0;
    } catch (const kx::vici::ViciUnknownCommandError &) {
        // Older daemons cannot list their secrets; the other checks still hold.
    }
    return state;
}

} // namespace kxtest
