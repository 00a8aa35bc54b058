#include "tunnel/openvpn/OpenVPNProfileFilter.h"

#include "tunnel/openvpn/OpenVPNAdapterError.h"

#include <QRegularExpression>
#include <QSet>

namespace kx {

namespace {

// Client directives a service profile may carry. Everything else is refused.
const QSet<QString> &allowedDirectives()
{
    static const QSet<QString> allowed {
        QStringLiteral("client"),
        QStringLiteral("tls-client"),
        QStringLiteral("pull"),
        QStringLiteral("dev"),
        QStringLiteral("dev-type"),
        QStringLiteral("proto"),
        QStringLiteral("remote"),
        QStringLiteral("port"),
        QStringLiteral("rport"),
        QStringLiteral("remote-random"),
        QStringLiteral("remote-random-hostname"),
        QStringLiteral("resolv-retry"),
        QStringLiteral("nobind"),
        QStringLiteral("float"),
        QStringLiteral("persist-key"),
        QStringLiteral("persist-tun"),
        QStringLiteral("persist-remote-ip"),
        QStringLiteral("remote-cert-tls"),
        QStringLiteral("remote-cert-ku"),
        QStringLiteral("remote-cert-eku"),
        QStringLiteral("ns-cert-type"),
        QStringLiteral("verify-x509-name"),
        QStringLiteral("peer-fingerprint"),
        QStringLiteral("cipher"),
        QStringLiteral("data-ciphers"),
        QStringLiteral("data-ciphers-fallback"),
        QStringLiteral("ncp-ciphers"),
        QStringLiteral("ncp-disable"),
        QStringLiteral("auth"),
        QStringLiteral("tls-version-min"),
        QStringLiteral("tls-version-max"),
        QStringLiteral("tls-cipher"),
        QStringLiteral("tls-ciphersuites"),
        QStringLiteral("tls-groups"),
        QStringLiteral("tls-cert-profile"),
        QStringLiteral("key-direction"),
        QStringLiteral("key-method"),
        QStringLiteral("tls-timeout"),
        QStringLiteral("hand-window"),
        QStringLiteral("tran-window"),
        QStringLiteral("reneg-sec"),
        QStringLiteral("reneg-bytes"),
        QStringLiteral("reneg-pkts"),
        QStringLiteral("comp-lzo"),
        QStringLiteral("compress"),
        QStringLiteral("allow-compression"),
        QStringLiteral("verb"),
        QStringLiteral("mute"),
        QStringLiteral("mute-replay-warnings"),
        QStringLiteral("replay-window"),
        QStringLiteral("auth-user-pass"),
        QStringLiteral("auth-nocache"),
        QStringLiteral("auth-retry"),
        QStringLiteral("auth-token-user"),
        QStringLiteral("tun-mtu"),
        QStringLiteral("tun-mtu-extra"),
        QStringLiteral("link-mtu"),
        QStringLiteral("mssfix"),
        QStringLiteral("fragment"),
        QStringLiteral("mtu-disc"),
        QStringLiteral("sndbuf"),
        QStringLiteral("rcvbuf"),
        QStringLiteral("fast-io"),
        QStringLiteral("connect-retry"),
        QStringLiteral("connect-retry-max"),
        QStringLiteral("connect-timeout"),
        QStringLiteral("server-poll-timeout"),
        QStringLiteral("explicit-exit-notify"),
        QStringLiteral("keepalive"),
        QStringLiteral("ping"),
        QStringLiteral("ping-restart"),
        QStringLiteral("ping-exit"),
        QStringLiteral("ping-timer-rem"),
        QStringLiteral("inactive"),
        QStringLiteral("pull-filter"),
        QStringLiteral("route-nopull"),
        QStringLiteral("route"),
        QStringLiteral("route-ipv6"),
        QStringLiteral("redirect-gateway"),
        QStringLiteral("redirect-private"),
        QStringLiteral("block-outside-dns"),
        QStringLiteral("dhcp-option"),
        QStringLiteral("topology"),
        QStringLiteral("tun-ipv6"),
        QStringLiteral("push-peer-info"),
        QStringLiteral("ignore-unknown-option"),
        QStringLiteral("route-delay"),
        QStringLiteral("route-metric"),
        QStringLiteral("allow-recursive-routing"),
        QStringLiteral("mark"),
        QStringLiteral("bind"),
        QStringLiteral("local"),
        QStringLiteral("lport"),
        QStringLiteral("ifconfig-nowarn"),
        QStringLiteral("single-session"),
        QStringLiteral("tcp-nodelay"),
        QStringLiteral("key-direction"),
        QStringLiteral("tls-exit"),
        QStringLiteral("disable-dco"),
    };
    return allowed;
}

// Key material, certificates and keys: inline blocks only, never file names.
const QSet<QString> &inlineBlocks()
{
    static const QSet<QString> blocks {
        QStringLiteral("ca"),
        QStringLiteral("cert"),
        QStringLiteral("key"),
        QStringLiteral("tls-auth"),
        QStringLiteral("tls-crypt"),
        QStringLiteral("tls-crypt-v2"),
        QStringLiteral("extra-certs"),
        QStringLiteral("pkcs12"),
        QStringLiteral("crl-verify"),
        QStringLiteral("connection"),
        QStringLiteral("peer-fingerprint"),
    };
    return blocks;
}

// Directives whose argument is a file name unless it is "[inline]".
const QSet<QString> &fileDirectives()
{
    static const QSet<QString> files {
        QStringLiteral("ca"),
        QStringLiteral("cert"),
        QStringLiteral("key"),
        QStringLiteral("tls-auth"),
        QStringLiteral("tls-crypt"),
        QStringLiteral("tls-crypt-v2"),
        QStringLiteral("extra-certs"),
        QStringLiteral("pkcs12"),
        QStringLiteral("crl-verify"),
    };
    return files;
}

[[noreturn]] void refuse(const QString &why)
{
    throw OpenVPNAdapterError(
        OpenVPNAdapterError::Code::configurationRefused, QStringLiteral("profile refused: %1").arg(why));
}

QString directiveName(QString word)
{
    // openvpn accepts "--name" in a config file as well as "name".
    if (word.startsWith(QLatin1String("--")))
        word = word.mid(2);
    return word;
}

void filterLines(const QStringList &lines, qsizetype &index, QByteArray &out, bool &authUserPass, bool &encryptedKey,
    const QString &closing)
{
    while (index < lines.size()) {
        QString line = lines[index++];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (!closing.isEmpty() && trimmed == closing)
            return;
        if (trimmed.startsWith(QLatin1Char('<'))) {
            if (!trimmed.endsWith(QLatin1Char('>')) || trimmed.startsWith(QLatin1String("</")))
                refuse(QStringLiteral("malformed inline block"));
            const QString tag = trimmed.mid(1, trimmed.size() - 2);
            if (!inlineBlocks().contains(tag))
                refuse(QStringLiteral("inline block <%1>").arg(tag.left(40)));
            const QString end = QStringLiteral("</%1>").arg(tag);
            out += "<" + tag.toUtf8() + ">\n";
            if (tag == QLatin1String("connection")) {
                filterLines(lines, index, out, authUserPass, encryptedKey, end);
            } else {
                bool closed = false;
                while (index < lines.size()) {
                    QString body = lines[index++];
                    if (body.endsWith(QLatin1Char('\r')))
                        body.chop(1);
                    if (body.trimmed() == end) {
                        closed = true;
                        break;
                    }
                    if (tag == QLatin1String("key") && body.contains(QLatin1String("ENCRYPTED")))
                        encryptedKey = true;
                    out += body.toUtf8() + '\n';
                }
                if (!closed)
                    refuse(QStringLiteral("inline block <%1> is not closed").arg(tag));
            }
            out += end.toUtf8() + '\n';
            continue;
        }
        const QStringList words = OpenVPNProfileFilter::tokenize(trimmed);
        if (words.isEmpty())
            continue;
        const QString name = directiveName(words.first());
        if (fileDirectives().contains(name)) {
            // "tls-auth [inline] 1" style only; a file name is refused.
            if (words.size() < 2 || words[1] != QLatin1String("[inline]"))
                refuse(QStringLiteral("%1 from a file").arg(name));
        } else if (name == QLatin1String("auth-user-pass")) {
            if (words.size() > 1)
                refuse(QStringLiteral("auth-user-pass from a file"));
            authUserPass = true;
        } else if (!allowedDirectives().contains(name)) {
            refuse(QStringLiteral("directive %1").arg(name.left(40)));
        }
        out += trimmed.toUtf8() + '\n';
    }
    if (!closing.isEmpty())
        refuse(QStringLiteral("inline block %1 is not closed").arg(closing));
}

} // namespace

QStringList OpenVPNProfileFilter::tokenize(const QString &line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quote.isNull() && c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('\\') && quote != QLatin1Char('\'') && i + 1 < line.size()) {
            word += line[++i];
        } else if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

OpenVPNProfileFilter::Result OpenVPNProfileFilter::filter(const QByteArray &profile)
{
    if (profile.contains('\0'))
        refuse(QStringLiteral("binary content"));
    const QStringList lines = QString::fromUtf8(profile).split(QLatin1Char('\n'));
    qsizetype index = 0;
    Result result { {}, true, false };
    bool authUserPass = false;
    filterLines(lines, index, result.text, authUserPass, result.privateKeyPassphrase, QString());
    result.autologin = !authUserPass;
    if (!QString::fromUtf8(result.text).contains(QRegularExpression(QStringLiteral("(^|\\n)(--)?remote\\s"))))
        refuse(QStringLiteral("no remote"));
    return result;
}

} // namespace kx
