/*
 * Builds the vici messages that load, start, stop, query and unload one user's personal IKEv2
 * connection in charon, and turns a failed start's log into a PlatformError. Every message names
 * both the connection and its shared secret with connectionName(uid). Because of this, a secret
 * loaded with loadSharedSecret() belongs to the connection from loadConnection(), and initiate(),
 * terminate(), listSA() and the unload messages all refer to that same pair.
 */
#include "platform/tunneld/personal/CharonMessages.h"

namespace kx::tunneld {

using personal::IKEv2ProtocolRecord;
using vici::ViciMessage;

namespace {

[[noreturn]] void invalid(const QString &what)
{
    throw PlatformError(VPNError::domain, VPNError::configurationInvalid, what);
}

QByteArray dpdDelay(int rate)
{
    // Any rate other than these three constants, including an unknown value, gets "0s".
    switch (rate) {
    case IKEv2ProtocolRecord::dpdLow:
        return "60s";
    case IKEv2ProtocolRecord::dpdMedium:
        return "30s";
    case IKEv2ProtocolRecord::dpdHigh:
        return "10s";
    default:
        return "0s";
    }
}

} // namespace

QByteArray CharonMessages::connectionName(uid_t uid)
{
    // For example uid 1000 gives "keldrix-personal-1000".
    return "keldrix-personal-" + QByteArray::number(uint(uid));
}

ViciMessage CharonMessages::loadConnection(uid_t uid, const IKEv2ProtocolRecord &protocol)
{
    // The checks run in this order and the first one that fails throws, so nothing is built from
    // an incomplete record.
    if (protocol.serverAddress.isEmpty())
        invalid(QStringLiteral("the personal VPN has no server address"));
    if (!protocol.username || protocol.username->isEmpty())
        invalid(QStringLiteral("the personal VPN has no user name"));
    if (!protocol.certificateAuthority || protocol.certificateAuthority->isEmpty())
        invalid(QStringLiteral("the personal VPN names no CA certificate for its server"));
    if (protocol.authenticationMethod != IKEv2ProtocolRecord::none || !protocol.useExtendedAuthentication)
        invalid(QStringLiteral("the personal VPN supports user name and password authentication only"));

    const QByteArray name = connectionName(uid);
    const QByteArray server = protocol.serverAddress.toUtf8();
    // The identity the server must prove: the configured remote identifier,
    // which the application sets to the server address.
    const QByteArray remoteId = protocol.remoteIdentifier.isEmpty() ? server : protocol.remoteIdentifier.toUtf8();

    ViciMessage message;
    auto &conn = message.addSection(name);
    conn.set("version", "2");
    conn.setList("remote_addrs", { server });
    // Asks the server for an IPv4 virtual address.
    conn.setList("vips", { "0.0.0.0" });
    // A single keying attempt, so a failure is reported instead of being retried.
    conn.set("keyingtries", "1");
    conn.set("dpd_delay", dpdDelay(protocol.deadPeerDetectionRate));
    auto &local = conn.addSection("local");
    // MSCHAPv2 only: a server that may pick the method could ask for the password in clear (EAP-GTC).
    local.set("auth", "eap-mschapv2");
    local.set("eap_id", protocol.username->toUtf8());
    auto &remote = conn.addSection("remote");
    remote.set("auth", "pubkey");
    remote.set("id", remoteId);
    // Pins the trust anchor to this connection: no other CA the daemon knows counts.
    remote.setList("cacerts", { *protocol.certificateAuthority });
    // The child takes the same name as the connection, which is what initiate() names as its
    // "child".
    auto &child = conn.addSection("children").addSection(name);
    // Asks for every IPv4 destination to go through the tunnel.
    child.setList("remote_ts", { "0.0.0.0/0" });
    return message;
}

ViciMessage CharonMessages::loadSharedSecret(uid_t uid, const QString &username, const QString &password)
{
    ViciMessage message;
    // The same id lets unloadSharedSecret() find this secret again.
    message.set("id", connectionName(uid));
    message.set("type", "EAP");
    message.set("data", password.toUtf8());
    // The owner is the user name that loadConnection() sets as "eap_id", which ties the password
    // to that identity.
    message.setList("owners", { username.toUtf8() });
    return message;
}

ViciMessage CharonMessages::initiate(uid_t uid, int timeoutMs)
{
    ViciMessage message;
    message.set("child", connectionName(uid));
    message.set("ike", connectionName(uid));
    message.set("timeout", QByteArray::number(timeoutMs));
    // Turns off the daemon's limits on initiation so this start is not refused by them.
    message.set("init-limits", "no");
    // Asks for log lines streamed back at level 1; failure() matches its patterns against log
    // lines of that kind.
    message.set("loglevel", "1");
    return message;
}

ViciMessage CharonMessages::terminate(uid_t uid, int timeoutMs)
{
    ViciMessage message;
    message.set("ike", connectionName(uid));
    message.set("timeout", QByteArray::number(timeoutMs));
    // Ends the IKE SA by force within the timeout, even without the peer's answer.
    message.set("force", "yes");
    return message;
}

ViciMessage CharonMessages::listSA(uid_t uid)
{
    ViciMessage message;
    message.set("ike", connectionName(uid));
    // Asks the daemon not to block while listing.
    message.set("noblock", "yes");
    return message;
}

ViciMessage CharonMessages::unloadConnection(uid_t uid)
{
    ViciMessage message;
    message.set("name", connectionName(uid));
    return message;
}

ViciMessage CharonMessages::unloadSharedSecret(uid_t uid)
{
    ViciMessage message;
    message.set("id", connectionName(uid));
    return message;
}

PlatformError CharonMessages::failure(const QStringList &log, const QString &errmsg)
{
    struct Pattern {
        const char *text;
        int code;
        const char *summary;
    };
    // In the order of the exchange: the first cause the log shows decides.
    static const Pattern patterns[] = {
        { "peer not responding", personal::PersonalVPNError::serverNotResponding, "the VPN server did not answer" },
        { "giving up after", personal::PersonalVPNError::serverNotResponding, "the VPN server did not answer" },
        { "no trusted", personal::PersonalVPNError::serverCertificateUntrusted,
            "the VPN server's certificate is not trusted: it is not issued by the service's CA for this server "
            "address" },
        { "constraint check failed", personal::PersonalVPNError::serverCertificateUntrusted,
            "the VPN server's certificate is not trusted: it is not issued by the service's CA for this server "
            "address" },
        { "EAP-MS-CHAPv2 failed", personal::PersonalVPNError::authenticationFailed,
            "the VPN server refused the user name or password" },
        { "received EAP_FAILURE", personal::PersonalVPNError::authenticationFailed,
            "the VPN server refused the user name or password" },
        { "AUTHENTICATION_FAILED", personal::PersonalVPNError::serverRefusedAuthentication,
            "the VPN server refused the authentication (its identity is not the server address)" },
    };
    // Patterns are the outer loop, so table order decides: a log containing both
    // "AUTHENTICATION_FAILED" and "no trusted" gives serverCertificateUntrusted, whichever line
    // comes first in the log.
    for (const auto &pattern : patterns) {
        for (const auto &line : log) {
            if (line.contains(QLatin1String(pattern.text)))
                return PlatformError(personal::PersonalVPNError::domain, pattern.code,
                    QString::fromLatin1(pattern.summary) + QStringLiteral(" (") + line.trimmed() + QLatin1Char(')'));
        }
    }
    // Reached when no pattern matches, including for an empty log; it carries errmsg, or "no
    // reason given" when errmsg is empty.
    return PlatformError(personal::PersonalVPNError::domain, personal::PersonalVPNError::connectionFailed,
        QStringLiteral("the IKEv2 connection failed: ")
            + (errmsg.isEmpty() ? QStringLiteral("no reason given") : errmsg));
}

} // namespace kx::tunneld
