#include "platform/tunneld/personal/PersonalProfileRules.h"

#include "platform/keychain/X509Certificate.h"

#include <QRegularExpression>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace kx::tunneld {

using personal::IKEv2ProtocolRecord;

namespace {

const QByteArray kPemBegin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
const QByteArray kPemEnd = QByteArrayLiteral("-----END CERTIFICATE-----");

bool isIPAddress(const QString &text)
{
    // inet_pton takes only the plain forms: no shorthand like "10.1", no zone, no prefix.
    const QByteArray bytes = text.toLatin1();
    in6_addr address {};
    return ::inet_pton(AF_INET, bytes.constData(), &address) == 1
        || ::inet_pton(AF_INET6, bytes.constData(), &address) == 1;
}

/// An IPv4 address (host order) charon or the kernel reads as no one host: unspecified, broadcast, multicast.
bool isNoHostIPv4(quint32 address)
{
    return address == 0 || address == 0xffffffffu || (address >> 28) == 0xe;
}

/// Unspecified ("0.0.0.0" and "::" are charon's any address), broadcast or multicast.
bool isNoHostAddress(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    in_addr v4 {};
    if (::inet_pton(AF_INET, bytes.constData(), &v4) == 1)
        return isNoHostIPv4(ntohl(v4.s_addr));
    in6_addr v6 {};
    if (::inet_pton(AF_INET6, bytes.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_MULTICAST(&v6))
        return true;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        quint32 mapped = 0;
        std::memcpy(&mapped, v6.s6_addr + 12, sizeof(mapped));
        return isNoHostIPv4(ntohl(mapped));
    }
    return false;
}

/// Every spelling of the unspecified address ("0.0.0.0", "::", "0::0", "::0.0.0.0"): charon reads the plain
/// ones as any identity.
bool isUnspecifiedAddress(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    in_addr v4 {};
    if (::inet_pton(AF_INET, bytes.constData(), &v4) == 1)
        return v4.s_addr == 0;
    in6_addr v6 {};
    return ::inet_pton(AF_INET6, bytes.constData(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6);
}

bool isHostName(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$"));
    if (text.size() > PersonalProfileRules::maxHostNameLength)
        return false;
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const auto &part : labels)
        if (part.size() > PersonalProfileRules::maxLabelLength || !label.match(part).hasMatch())
            return false;
    // A name ending in digits only is read by the resolver as a shortened IP address ("10.1").
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return !digits.match(labels.last()).hasMatch();
}

/// Control characters, format characters (bidirectional controls, zero-width joiners) and line or paragraph
/// separators: none belongs in a name, and each can make one text read as another in a log or a dialog.
bool hasControlCharacter(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool isDistinguishedName(const QString &identity)
{
    // A type prefix ("asn1dn:", "keyid:", "fqdn:") makes charon read the rest its own way, hex included.
    static const QRegularExpression typePrefix(QStringLiteral("^[A-Za-z0-9_-]*:"));
    return identity.contains(QLatin1Char('=')) && !typePrefix.match(identity).hasMatch()
        && !identity.contains(QLatin1Char('#'));
}

bool isUserAtHost(const QString &identity)
{
    const qsizetype at = identity.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != identity.lastIndexOf(QLatin1Char('@')))
        return false;
    const QString user = identity.left(at);
    const QString host = identity.mid(at + 1);
    static const QRegularExpression plainUser(QStringLiteral("^[^\\s#%:=,/]+$"));
    return plainUser.match(user).hasMatch() && (isHostName(host) || isIPAddress(host));
}

std::optional<QString> serverProblem(const QString &server)
{
    if (server.isEmpty())
        return QStringLiteral("the server address is empty");
    if (isNoHostAddress(server))
        return QStringLiteral("the server address must be one host's, not the unspecified, broadcast or a "
                              "multicast address");
    if (isIPAddress(server) || isHostName(server))
        return std::nullopt;
    return QStringLiteral("the server address must be one host name (in its ASCII form, at most %1 characters, "
                          "labels of at most %2) or one IP address, not a pattern, range, subnet or list")
        .arg(PersonalProfileRules::maxHostNameLength)
        .arg(PersonalProfileRules::maxLabelLength);
}

/// The prefixes by which charon reads an identity as of the type they name, whatever follows
/// ("asn1dn:#..." is a DER name in hex, "ipv4net:" a subnet), and "{" of a type given by its number, which
/// charon tries before any other reading ("{0}:..." is any identity).
bool hasTypePrefix(const QString &text)
{
    static const QRegularExpression prefix(
        QStringLiteral("^(\\{|(asn1dn|asn1gn|keyid|fqdn|email|rfc822|userfqdn|dns|ipv4|ipv6|ipv4net|ipv6net|"
                       "ipv4range|ipv6range|xmppaddr):)"),
        QRegularExpression::CaseInsensitiveOption);
    return prefix.match(text).hasMatch();
}

std::optional<QString> identityProblem(const QString &identity)
{
    // Empty means the server address, which is checked on its own.
    if (identity.isEmpty())
        return std::nullopt;
    if (identity.size() > PersonalProfileRules::maxTextLength || hasControlCharacter(identity))
        return QStringLiteral("the remote identifier is too long or holds control characters");
    // charon reads "%any", "%any6", "*" and the unspecified address as any identity and "*" inside a name as a
    // wildcard: a server would not be pinned. Broadcast and multicast addresses are no one server's.
    if (identity.contains(QLatin1Char('*')) || identity.trimmed().startsWith(QLatin1Char('%'))
        || isNoHostAddress(identity))
        return QStringLiteral("the remote identifier must name the server, not a wildcard or an address of no one "
                              "host");
    // Only the plain kinds: charon reads typed, hex-encoded (a DER name can hold "CN=*") and range or subnet
    // forms as patterns that many servers match. A leading "@" only makes a host name one ("@#" is hex).
    const QString name = identity.startsWith(QLatin1Char('@')) ? identity.mid(1) : QString();
    if (!hasTypePrefix(identity)
        && (isHostName(identity) || isHostName(name) || isIPAddress(identity) || isUserAtHost(identity)
            || isDistinguishedName(identity)))
        return std::nullopt;
    return QStringLiteral("the remote identifier must be a host name (@ before it allowed), an IP address, "
                          "user@host or a distinguished name (with '='), not a typed, hex-encoded, range or "
                          "subnet form");
}

std::optional<QString> usernameProblem(const QString &username)
{
    if (username.isEmpty())
        return QStringLiteral("the user name is empty");
    if (username.size() > PersonalProfileRules::maxTextLength || hasControlCharacter(username))
        return QStringLiteral("the user name is too long or holds control characters");
    // The user name becomes the owner of the EAP secret: charon reads "%any", "%any6" and other "%" forms,
    // the unspecified address and "*" as any identity, "#" as hex, "@" as a host name or key id and a type
    // prefix as whatever it names, so the secret would answer identities other than the user's.
    if (username.startsWith(QLatin1Char('%')) || username.startsWith(QLatin1Char('#'))
        || username.startsWith(QLatin1Char('@')) || username.contains(QLatin1Char('*')))
        return QStringLiteral("the user name must not start with %1, %2 or %3 nor hold %4")
            .arg(QStringLiteral("'%'"), QStringLiteral("'#'"), QStringLiteral("'@'"), QStringLiteral("'*'"));
    if (isUnspecifiedAddress(username))
        return QStringLiteral("the user name must not be the unspecified address");
    if (hasTypePrefix(username))
        return QStringLiteral("the user name must not start with a type such as %1").arg(QStringLiteral("'fqdn:'"));
    return std::nullopt;
}

std::optional<QString> certificateProblem(const QByteArray &pem)
{
    if (pem.size() > PersonalProfileRules::maxCertificateBytes)
        return QStringLiteral("the CA certificate is larger than %1 bytes")
            .arg(PersonalProfileRules::maxCertificateBytes);
    const QByteArray text = pem.trimmed();
    const bool oneBlock = text.startsWith(kPemBegin) && text.endsWith(kPemEnd) && text.count(kPemBegin) == 1
        && text.count(kPemEnd) == 1;
    if (oneBlock) {
        const QByteArray body = text.mid(kPemBegin.size(), text.size() - kPemBegin.size() - kPemEnd.size());
        const auto der = QByteArray::fromBase64Encoding(
            body.simplified().replace(' ', ""), QByteArray::AbortOnBase64DecodingErrors);
        if (der && keychain::X509Certificate::fromDER(*der))
            return std::nullopt;
    }
    return QStringLiteral("the CA certificate is not one PEM-encoded X.509 certificate");
}

std::optional<QString> protocolProblem(const IKEv2ProtocolRecord &protocol)
{
    if (auto problem = serverProblem(protocol.serverAddress))
        return problem;
    if (auto problem = identityProblem(protocol.remoteIdentifier))
        return problem;
    if (protocol.username)
        if (auto problem = usernameProblem(*protocol.username))
            return problem;
    if (protocol.passwordReference.size() > PersonalProfileRules::maxTextLength)
        return QStringLiteral("the password reference is too long");
    if (protocol.certificateAuthority)
        if (auto problem = certificateProblem(*protocol.certificateAuthority))
            return problem;
    if (protocol.deadPeerDetectionRate < IKEv2ProtocolRecord::dpdNone
        || protocol.deadPeerDetectionRate > IKEv2ProtocolRecord::dpdHigh)
        return QStringLiteral("the dead peer detection rate %1 is none of 0 (none) to 3 (high)")
            .arg(protocol.deadPeerDetectionRate);
    if (protocol.authenticationMethod < IKEv2ProtocolRecord::none
        || protocol.authenticationMethod > IKEv2ProtocolRecord::sharedSecret)
        return QStringLiteral("the authentication method %1 is none of 0 to 2").arg(protocol.authenticationMethod);
    return std::nullopt;
}

} // namespace

std::optional<QString> PersonalProfileRules::problem(const personal::PersonalProfile &profile, const HostBounds &bounds)
{
    if (profile.localizedDescription && profile.localizedDescription->size() > maxTextLength)
        return QStringLiteral("the name is longer than %1 characters").arg(maxTextLength);
    if (profile.localizedDescription && hasControlCharacter(*profile.localizedDescription))
        return QStringLiteral("the name holds control characters");
    // Each rule is two small numbers once read; their count is what a caller could grow.
    if (profile.onDemandRules.size() > bounds.maxOnDemandRules)
        return QStringLiteral("more than %1 on-demand rules").arg(bounds.maxOnDemandRules);
    if (profile.protocolConfiguration)
        return protocolProblem(*profile.protocolConfiguration);
    return std::nullopt;
}

void PersonalProfileRules::require(const personal::PersonalProfile &profile, const HostBounds &bounds)
{
    if (const auto why = problem(profile, bounds))
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid, *why);
}

} // namespace kx::tunneld
