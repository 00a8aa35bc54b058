#include "platform/tunneld/personal/PersonalProfileRules.h"

#include "platform/keychain/X509Certificate.h"

#include <QRegularExpression>
#include <arpa/inet.h>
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

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

std::optional<QString> serverProblem(const QString &server)
{
    if (server.isEmpty())
        return QStringLiteral("the server address is empty");
    if (isIPAddress(server) || isHostName(server))
        return std::nullopt;
    return QStringLiteral("the server address must be one host name (in its ASCII form, at most %1 characters, "
                          "labels of at most %2) or one IP address, not a pattern, range, subnet or list")
        .arg(PersonalProfileRules::maxHostNameLength)
        .arg(PersonalProfileRules::maxLabelLength);
}

std::optional<QString> identityProblem(const QString &identity)
{
    // Empty means the server address, which is checked on its own.
    if (identity.isEmpty())
        return std::nullopt;
    if (identity.size() > PersonalProfileRules::maxTextLength || hasControlCharacter(identity))
        return QStringLiteral("the remote identifier is too long or holds control characters");
    // charon reads "%any" as any identity and "*" inside a name as a wildcard: a server would not be pinned.
    if (identity.contains(QLatin1Char('*')) || identity.trimmed().startsWith(QLatin1Char('%')))
        return QStringLiteral("the remote identifier must name the server, not a wildcard");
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
    if (protocol.username
        && (protocol.username->size() > PersonalProfileRules::maxTextLength || hasControlCharacter(*protocol.username)))
        return QStringLiteral("the user name is too long or holds control characters");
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

std::optional<QString> PersonalProfileRules::problem(const personal::PersonalProfile &profile)
{
    if (profile.localizedDescription && profile.localizedDescription->size() > maxTextLength)
        return QStringLiteral("the name is longer than %1 characters").arg(maxTextLength);
    if (profile.protocolConfiguration)
        return protocolProblem(*profile.protocolConfiguration);
    return std::nullopt;
}

void PersonalProfileRules::require(const personal::PersonalProfile &profile)
{
    if (const auto why = problem(profile))
        throw PlatformError(VPNError::domain, VPNError::configurationInvalid, *why);
}

} // namespace kx::tunneld
