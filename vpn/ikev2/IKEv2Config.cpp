/*
 * Turns the PEM text of an IKEv2 configuration into DER bytes, and builds a configuration from
 * connection details. certificateData strips the armour markers and line ends, then strictBase64
 * checks the rest before Qt decodes it.
 */
#include "vpn/ikev2/IKEv2Config.h"

namespace kx {

namespace {

const QString BeginMarker = QStringLiteral("-----BEGIN CERTIFICATE-----");
const QString EndMarker = QStringLiteral("-----END CERTIFICATE-----");

// Standard base64 with padding; any other character fails the whole text.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    // Base64 comes in groups of four characters, so any other length is refused before the scan.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '/';
        if (c == '=') {
            ++padding;
            continue;
        }
        // Once an '=' has been seen, any later non-padding character fails, so padding can only
        // trail: "QQ==" passes, "Q=Q=" does not.
        if (!alphabet || padding > 0)
            return std::nullopt;
    }
    // At most two padding characters can end a group: "Q===" has the right length but is refused
    // here.
    if (padding > 2)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

std::optional<QByteArray> IKEv2Config::certificateData() const
{
    QString text = cert;
    text.remove(BeginMarker);
    text.remove(EndMarker);
    // Line ends of either convention: a text with CR LF ends is the same certificate.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return strictBase64(text.toLatin1());
}

std::optional<IKEv2Config> IKEv2Config::make(const QString &bundleID, const QString &subID, const QString &publicIP,
                                             const QString &serverIP, const QString &accessID,
                                             const QString &accessPassword, const QString &cert)
{
    if (bundleID.isEmpty())
        return std::nullopt;
    IKEv2Config c;
    c.bundleID = bundleID;
    // vpnName also takes subID, so the profile's description shown to the user equals the sub-ID.
    c.vpnName = subID;
    c.subID = subID;
    c.publicIP = publicIP;
    c.serverIP = serverIP;
    c.accessID = accessID;
    c.accessPW = accessPassword;
    c.cert = cert;
    return c;
}

} // namespace kx
