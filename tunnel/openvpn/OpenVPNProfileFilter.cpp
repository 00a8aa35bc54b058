#include "tunnel/openvpn/OpenVPNProfileFilter.h"

#include "tunnel/openvpn/OpenVPNAdapterError.h"

#include <QSet>

namespace kx {

namespace {

// openvpn 2.6 reads a config file in pieces of at most 256 bytes (255 inside an
// inline block) and refuses or splits a longer line; no line may come near that.
constexpr qsizetype kMaxLineLength = 250;
// openvpn keeps the first sixteen words of a line and drops the rest silently.
constexpr qsizetype kMaxWords = 16;

using Names = QSet<QByteArray>;

// Client directives a service profile may carry. Nothing here runs a program,
// loads a module, names a file or a local address, port, mark or device.
const Names &allowedDirectives()
{
    static const Names allowed { "client", "tls-client", "pull", "dev", "dev-type", "proto", "remote", "port", "rport",
        "remote-random", "remote-random-hostname", "resolv-retry", "float", "persist-key", "persist-tun",
        "persist-remote-ip", "remote-cert-tls", "remote-cert-ku", "remote-cert-eku", "ns-cert-type", "verify-x509-name",
        "peer-fingerprint", "cipher", "data-ciphers", "data-ciphers-fallback", "ncp-ciphers", "ncp-disable", "auth",
        "tls-version-min", "tls-version-max", "tls-cipher", "tls-ciphersuites", "tls-groups", "tls-cert-profile",
        "key-direction", "key-method", "tls-timeout", "hand-window", "tran-window", "reneg-sec", "reneg-bytes",
        "reneg-pkts", "comp-lzo", "compress", "allow-compression", "verb", "mute", "mute-replay-warnings",
        "replay-window", "auth-nocache", "auth-retry", "auth-token-user", "tun-mtu", "tun-mtu-extra", "link-mtu",
        "mssfix", "fragment", "mtu-disc", "sndbuf", "rcvbuf", "fast-io", "connect-retry", "connect-retry-max",
        "connect-timeout", "server-poll-timeout", "explicit-exit-notify", "keepalive", "ping", "ping-restart",
        "ping-exit", "ping-timer-rem", "inactive", "pull-filter", "route-nopull", "route", "route-ipv6",
        "redirect-gateway", "redirect-private", "dhcp-option", "topology", "tun-ipv6", "push-peer-info", "route-delay",
        "route-metric", "allow-recursive-routing", "ifconfig-nowarn", "single-session", "tcp-nodelay", "tls-exit",
        "disable-dco" };
    return allowed;
}

// What a <connection> block may set (openvpn takes only connection options there).
const Names &connectionDirectives()
{
    static const Names allowed { "remote", "proto", "port", "rport", "float", "connect-retry", "connect-retry-max",
        "connect-timeout", "server-poll-timeout", "explicit-exit-notify", "tun-mtu", "tun-mtu-extra", "link-mtu",
        "mssfix", "fragment", "mtu-disc" };
    return allowed;
}

// Inline blocks of key material and connection entries.
const Names &inlineBlocks()
{
    static const Names blocks { "ca", "cert", "key", "tls-auth", "tls-crypt", "tls-crypt-v2", "extra-certs", "pkcs12",
        "crl-verify", "connection", "peer-fingerprint" };
    return blocks;
}

// Options of other platforms that openvpn here does not know. Profiles carry
// them for Windows clients; they mean nothing on this machine and are left out.
const Names &ignorableHere()
{
    static const Names names { "block-outside-dns", "register-dns", "ip-win32", "route-method", "dhcp-renew",
        "dhcp-release", "dhcp-pre-release", "tap-sleep", "show-net-up", "win-sys", "allow-nonadmin", "windows-driver" };
    return names;
}

// Every other option openvpn 2.6 knows. "setenv opt" with one of these is the
// option itself and is refused; with a name openvpn does not know it is ignored.
const Names &otherKnownOptions()
{
    static const Names names { "askpass", "auth-gen-token", "auth-gen-token-secret", "auth-token", "auth-user-pass",
        "auth-user-pass-optional", "auth-user-pass-verify", "bcast-buffers", "bind", "bind-dev", "block-ipv6", "ca",
        "capath", "ccd-exclusive", "cd", "cert", "chroot", "client-config-dir", "client-connect", "client-crresponse",
        "client-disconnect", "client-nat", "client-to-client", "comp-noadapt", "compat-mode", "config", "connect-freq",
        "connect-freq-initial", "connection", "crl-verify", "daemon", "dh", "disable", "disable-occ", "dns", "down",
        "down-pre", "duplicate-cn", "echo", "ecdh-curve", "engine", "extra-certs", "force-tls-key-material-export",
        "genkey", "gremlin", "group", "hash-size", "help", "http-proxy", "http-proxy-option", "http-proxy-user-pass",
        "ifconfig", "ifconfig-ipv6", "ifconfig-ipv6-pool", "ifconfig-ipv6-push", "ifconfig-noexec", "ifconfig-pool",
        "ifconfig-pool-persist", "ifconfig-push", "inetd", "ipchange", "iproute", "iroute", "iroute-ipv6", "key",
        "keying-material-exporter", "learn-address", "lladdr", "local", "log", "log-append", "lport",
        "machine-readable-output", "management", "management-client", "management-client-auth",
        "management-client-group", "management-client-user", "management-external-cert", "management-external-key",
        "management-forget-disconnect", "management-hold", "management-log-cache", "management-query-passwords",
        "management-query-proxy", "management-query-remote", "management-signal", "management-up-down", "mark",
        "max-clients", "max-routes-per-client", "memstats", "mktun", "mlock", "mode", "mtu-test", "multihome", "nice",
        "no-name-remapping", "no-replay", "nobind", "opt-verify", "passtos", "persist-local-ip", "pkcs11-cert-private",
        "pkcs11-id", "pkcs11-id-management", "pkcs11-pin-cache", "pkcs11-private-mode",
        "pkcs11-protected-authentication", "pkcs11-providers", "pkcs12", "plugin", "port-share", "proto-force",
        "providers", "push", "push-remove", "push-reset", "remap-usr1", "replay-persist", "rmtun", "route-gateway",
        "route-ipv6-gateway", "route-noexec", "route-pre-down", "route-up", "script-security", "secret", "server",
        "server-bridge", "server-ipv6", "session-timeout", "setenv", "setenv-safe", "shaper", "show-ciphers",
        "show-digests", "show-engines", "show-gateway", "show-pkcs11-ids", "show-tls", "socks-proxy",
        "socks-proxy-retry", "stale-routes-check", "static-challenge", "status", "status-version",
        "suppress-timestamps", "syslog", "tcp-queue-limit", "test-crypto", "tls-auth", "tls-crypt", "tls-crypt-v2",
        "tls-crypt-v2-max-age", "tls-crypt-v2-verify", "tls-export-cert", "tls-server", "tls-verify", "tmp-dir",
        "tun-mtu-max", "txqueuelen", "up", "up-delay", "up-restart", "user", "username-as-common-name",
        "verify-client-cert", "verify-hash", "version", "vlan-accept", "vlan-pvid", "vlan-tagging", "writepid",
        "x509-track", "x509-username-field", "ignore-unknown-option" };
    return names;
}

// "setenv NAME value" lines of common profiles that only tune the client; any
// other variable would reach scripts and plugins, which a profile has none of.
bool harmlessVariable(const QByteArray &name)
{
    static const Names names { "FORWARD_COMPATIBLE", "PUSH_PEER_INFO", "CLIENT_CERT", "SERVER_POLL_TIMEOUT",
        "REMOTE_RANDOM_HOSTNAME" };
    return names.contains(name) || (name.startsWith("UV_") && name.size() > 3);
}

[[noreturn]] void refuse(const QString &why)
{
    throw OpenVPNAdapterError(
        OpenVPNAdapterError::Code::configurationRefused, QStringLiteral("profile refused: %1").arg(why));
}

// A word of the profile for an error message: short and printable.
QString shown(const QByteArray &word)
{
    QByteArray text = word.left(40);
    for (char &c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    }
    return QString::fromLatin1(text);
}

// isspace() of the C locale, which openvpn uses.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArrayView skipSpace(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && isSpace(line[i]))
        ++i;
    return line.sliced(i);
}

bool allSpace(QByteArrayView text)
{
    return skipSpace(text).isEmpty();
}

// One argument as openvpn reads it back: in double quotes, backslash and quote escaped.
QByteArray quoted(const QByteArray &word)
{
    QByteArray out = "\"";
    for (const char c : word) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

class Reader {
public:
    explicit Reader(const QByteArray &profile)
    {
        QByteArray text = profile;
        if (text.startsWith("\xEF\xBB\xBF")) // openvpn skips a byte-order mark
            text.remove(0, 3);
        m_lines = text.split('\n');
        if (m_lines.size() > 1 && m_lines.last().isEmpty())
            m_lines.removeLast();
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].size() > kMaxLineLength)
                refuse(QStringLiteral("line %1 is longer than %2 bytes").arg(i + 1).arg(kMaxLineLength));
        }
    }

    OpenVPNProfileFilter::Result run()
    {
        // No local port is ever bound: a profile does not choose local resources.
        m_out = "nobind\n";
        while (m_next < m_lines.size()) {
            const qsizetype number = m_next + 1;
            const auto words = wordsOf(m_lines[m_next++], number);
            if (!words)
                continue;
            if (const auto tag = blockTag(*words)) {
                if (*tag == "connection")
                    readConnection(number);
                else
                    readBlock(*tag, number);
                continue;
            }
            judge(*words, number, allowedDirectives(), true);
        }
        if (!m_remote)
            refuse(QStringLiteral("no remote"));
        return { m_out, !m_authUserPass, m_encryptedKey };
    }

private:
    // The words of a directive line; no value for a blank or comment line.
    static std::optional<QByteArrayList> wordsOf(const QByteArray &line, qsizetype number)
    {
        auto words = OpenVPNProfileFilter::tokenize(line);
        if (!words)
            refuse(QStringLiteral("line %1 cannot be read").arg(number));
        if (words->isEmpty())
            return std::nullopt;
        // openvpn takes "--name" in a file as "name".
        QByteArray &name = (*words)[0];
        if (name.size() >= 3 && name.startsWith("--"))
            name.remove(0, 2);
        for (const QByteArray &word : std::as_const(*words)) {
            for (const char c : word) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    refuse(QStringLiteral("line %1 holds a control character").arg(number));
            }
        }
        return words;
    }

    // openvpn opens an inline block at a line of one word "<tag>", however quoted or dashed.
    static std::optional<QByteArray> blockTag(const QByteArrayList &words)
    {
        const QByteArray &first = words.first();
        if (words.size() != 1 || !first.startsWith('<') || !first.endsWith('>'))
            return std::nullopt;
        const QByteArray tag = first.size() >= 2 ? first.mid(1, first.size() - 2) : QByteArray();
        if (!inlineBlocks().contains(tag))
            refuse(QStringLiteral("inline block <%1>").arg(shown(tag)));
        return tag;
    }

    // The next line of a block: no value at its end tag. openvpn ends a block at
    // the first line that begins with the end tag after white space, whatever
    // follows; a line that begins "</" and is anything else is refused.
    std::optional<QByteArray> blockLine(const QByteArray &tag, qsizetype opened)
    {
        const QByteArray end = "</" + tag + ">";
        if (m_next >= m_lines.size())
            refuse(QStringLiteral("inline block <%1> of line %2 is not closed").arg(shown(tag)).arg(opened));
        const qsizetype number = m_next + 1;
        QByteArray line = m_lines[m_next++];
        const QByteArrayView start = skipSpace(line);
        if (start.startsWith("</")) {
            if (start.startsWith(end) && allSpace(start.sliced(end.size())))
                return std::nullopt;
            refuse(QStringLiteral("line %1 in <%2> begins with \"</\" but is not its end").arg(number).arg(shown(tag)));
        }
        while (line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    void readBlock(const QByteArray &tag, qsizetype opened)
    {
        m_out += "<" + tag + ">\n";
        while (const auto line = blockLine(tag, opened)) {
            if (tag == "key" && line->contains("ENCRYPTED"))
                m_encryptedKey = true;
            m_out += *line + '\n';
        }
        m_out += "</" + tag + ">\n";
    }

    void readConnection(qsizetype opened)
    {
        m_out += "<connection>\n";
        while (const auto line = blockLine("connection", opened)) {
            const auto words = wordsOf(*line, m_next);
            if (!words)
                continue;
            if (words->first().startsWith('<'))
                refuse(QStringLiteral("line %1: a block inside <connection>").arg(m_next));
            judge(*words, m_next, connectionDirectives(), false);
        }
        m_out += "</connection>\n";
    }

    void judge(const QByteArrayList &words, qsizetype number, const Names &allowed, bool topLevel)
    {
        const QByteArray &name = words.first();
        if (name == "nobind" || ignorableHere().contains(name))
            return;
        if (topLevel && name == "setenv" && words.size() >= 2 && words[1] == "opt") {
            // openvpn reads "setenv opt X ..." as the option X and only warns when it does not know X.
            if (words.size() < 3)
                return;
            const QByteArrayList option = words.mid(2);
            const QByteArray &inner = option.first();
            if (ignorableHere().contains(inner) || inner == "nobind")
                return;
            if (allowed.contains(inner) || inner == "auth-user-pass") {
                check(option, number, allowed, topLevel);
                put("setenv opt ", option);
                return;
            }
            if (otherKnownOptions().contains(inner))
                refuse(QStringLiteral("line %1: setenv opt %2").arg(number).arg(shown(inner)));
            return;
        }
        if (topLevel && name == "setenv") {
            // openvpn takes one or two values and ignores the line otherwise.
            if (words.size() < 2 || words.size() > 3 || !harmlessVariable(words[1]))
                refuse(QStringLiteral("line %1: setenv %2").arg(number).arg(shown(words.value(1))));
            put({}, words);
            return;
        }
        if (topLevel && name == "ignore-unknown-option") {
            for (qsizetype i = 1; i < words.size(); ++i)
                m_ignoredUnknown.insert(words[i]);
            put({}, words);
            return;
        }
        // openvpn skips an option it does not know once the profile has said to ignore it.
        if (topLevel && m_ignoredUnknown.contains(name) && !allowed.contains(name)
            && !otherKnownOptions().contains(name) && !inlineBlocks().contains(name))
            return;
        check(words, number, allowed, topLevel);
        put({}, words);
    }

    void check(const QByteArrayList &words, qsizetype number, const Names &allowed, bool topLevel)
    {
        const QByteArray &name = words.first();
        if (name == "auth-user-pass" && topLevel) {
            if (words.size() > 1)
                refuse(QStringLiteral("line %1: auth-user-pass from a file").arg(number));
            m_authUserPass = true;
            return;
        }
        if (inlineBlocks().contains(name) && name != "peer-fingerprint")
            refuse(QStringLiteral("line %1: %2 from a file").arg(number).arg(shown(name)));
        if (!allowed.contains(name))
            refuse(QStringLiteral("line %1: directive %2").arg(number).arg(shown(name)));
        if (name == "remote")
            m_remote = true;
    }

    void put(const QByteArray &prefix, const QByteArrayList &words)
    {
        QByteArray line = prefix + words.first();
        for (qsizetype i = 1; i < words.size(); ++i)
            line += ' ' + quoted(words[i]);
        if (line.size() > kMaxLineLength)
            refuse(QStringLiteral("directive %1 is too long").arg(shown(words.first())));
        m_out += line + '\n';
    }

    QByteArrayList m_lines;
    qsizetype m_next = 0;
    QByteArray m_out;
    Names m_ignoredUnknown;
    bool m_remote = false;
    bool m_authUserPass = false;
    bool m_encryptedKey = false;
};

} // namespace

std::optional<QByteArrayList> OpenVPNProfileFilter::tokenize(QByteArrayView line)
{
    // The state machine of openvpn's own line reader.
    enum class State { between, unquoted, doubleQuoted, singleQuoted };
    QByteArrayList words;
    QByteArray word;
    State state = State::between;
    bool backslash = false;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        // The end of the line reads as a NUL, which openvpn counts as white space.
        const char in = i < line.size() ? line[i] : '\0';
        if (in == '\0' && i < line.size())
            return std::nullopt;
        const bool space = in == '\0' || isSpace(in);
        char out = 0;
        bool done = false;
        if (!backslash && in == '\\' && state != State::singleQuoted) {
            backslash = true;
            continue;
        }
        switch (state) {
        case State::between:
            if (space)
                break;
            if (in == '#' || in == ';')
                return words;
            if (!backslash && in == '"') {
                state = State::doubleQuoted;
            } else if (!backslash && in == '\'') {
                state = State::singleQuoted;
            } else {
                out = in;
                state = State::unquoted;
            }
            break;
        case State::unquoted:
            if (!backslash && space)
                done = true;
            else
                out = in;
            break;
        case State::doubleQuoted:
            if (!backslash && in == '"')
                done = true;
            else
                out = in;
            break;
        case State::singleQuoted:
            if (in == '\'')
                done = true;
            else
                out = in;
            break;
        }
        if (done) {
            words << word;
            word.clear();
            state = State::between;
            if (words.size() > kMaxWords)
                return std::nullopt;
        }
        // A backslash may only escape a backslash, a double quote or white space.
        if (backslash && out && !(out == '\\' || out == '"' || isSpace(out)))
            return std::nullopt;
        backslash = false;
        if (out)
            word += out;
    }
    if (state != State::between)
        return std::nullopt;
    return words;
}

OpenVPNProfileFilter::Result OpenVPNProfileFilter::filter(const QByteArray &profile)
{
    if (profile.contains('\0'))
        refuse(QStringLiteral("binary content"));
    return Reader(profile).run();
}

} // namespace kx
