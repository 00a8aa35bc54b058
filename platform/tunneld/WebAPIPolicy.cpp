/*
 * Decides which web APIs are allowed by rereading the JSON configuration on each call.
 * normalized() gives every base URL one spelling. entries() reads the file, or falls back to the
 * default base URL when the file is absent. find() normalizes the wanted URL, compares it against
 * those entries and checks the matching entry's CA file before returning it.
 */
#include "platform/tunneld/WebAPIPolicy.h"

#include "platform/tunneld/TrustedPath.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace kx::tunneld {

namespace {
const QString kWebAPIs = QStringLiteral("webAPIs");
const QString kBaseURL = QStringLiteral("baseURL");
const QString kCAFile = QStringLiteral("caFile");
constexpr qint64 kMaxConfigBytes = 64 * 1024;
} // namespace

WebAPIPolicy::WebAPIPolicy(QString configPath, QString defaultBaseURL)
    : m_configPath(std::move(configPath))
    , m_defaultBaseURL(std::move(defaultBaseURL))
{ }

QString WebAPIPolicy::normalized(const QString &text)
{
    // A URL is refused for any of these: it is not valid, its scheme is not https, it has no host,
    // or it has user info, a query or a fragment.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return {};
    // QUrl decodes a percent-encoded host on its own, so two spellings of a
    // name could pass as one; such a host is no name an entry means.
    const QString authority = text.section(QLatin1String("://"), 1).section(QLatin1Char('/'), 0, 0);
    // An IPv6 zone written with '%' in the authority is refused by the same test.
    if (authority.contains(QLatin1Char('%')))
        return {};
    QString host = url.host();
    const bool literalIPv6 = host.contains(QLatin1Char(':'));
    if (!literalIPv6) {
        // The root's dot names the same host.
        if (host.endsWith(QLatin1Char('.')))
            host.chop(1);
        // An empty result means the name has no ACE form, so the URL is refused.
        host = QString::fromLatin1(QUrl::toAce(host));
        if (host.isEmpty())
            return {};
    }
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const int port = url.port(443);
    return QStringLiteral("https://") + (literalIPv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host.toLower())
        + (port == 443 ? QString() : QStringLiteral(":%1").arg(port)) + path;
}

QList<WebAPIPolicy::Entry> WebAPIPolicy::entries(QString *why) const
{
    const QString path = QFileInfo(m_configPath).absoluteFilePath();
    // A missing file allows only the default base URL with no CA file, or nothing when that URL
    // does not normalize.
    if (!QFileInfo::exists(path)) {
        const QString baseURL = normalized(m_defaultBaseURL);
        return baseURL.isEmpty() ? QList<Entry> {} : QList<Entry> { Entry { baseURL, {} } };
    }
    auto refuseAll = [&](const QString &reason) {
        qCWarning(lcTunneld).noquote() << "web-API configuration" << path << "allows nothing:" << reason;
        if (why)
            *why = reason;
        return QList<Entry> {};
    };
    if (const auto problem = TrustedPath::problem(path))
        return refuseAll(*problem);
    QFile file(path);
    // Files over 64 KiB are refused before they are opened, and the read below is capped at the
    // same size.
    if (file.size() > kMaxConfigBytes || !file.open(QIODevice::ReadOnly))
        return refuseAll(QStringLiteral("cannot be read"));
    // JSON that does not parse gives an empty object, so it ends up as the missing-list refusal.
    const auto document = QJsonDocument::fromJson(file.read(kMaxConfigBytes));
    const auto list = document.object().value(kWebAPIs);
    if (!list.isArray())
        return refuseAll(QStringLiteral("no list \"webAPIs\""));
    QList<Entry> result;
    for (const auto &item : list.toArray()) {
        const auto object = item.toObject();
        const QString baseURL = normalized(object.value(kBaseURL).toString());
        const auto caFile = object.value(kCAFile);
        // One bad entry refuses the whole file, not just that entry, and so does a "caFile" that
        // is present but not a string.
        if (baseURL.isEmpty() || !(caFile.isUndefined() || caFile.isString()))
            return refuseAll(QStringLiteral("an entry without an https baseURL"));
        result.append(Entry { baseURL, caFile.toString() });
    }
    return result;
}

std::optional<WebAPIPolicy::Entry> WebAPIPolicy::find(const QString &baseURL, QString *why) const
{
    const QString wanted = normalized(baseURL);
    if (wanted.isEmpty()) {
        if (why)
            *why = QStringLiteral("the web API's base URL is not an https URL");
        return std::nullopt;
    }
    QString reason;
    // Both sides are in normalized form, so different spellings of one URL match, and the first
    // matching entry wins.
    for (const auto &entry : entries(&reason)) {
        if (entry.baseURL != wanted)
            continue;
        if (!entry.caFile.isEmpty()) {
            // The CA path is checked at lookup time; a relative path is resolved against the
            // process's current directory.
            if (const auto problem = TrustedPath::problem(QFileInfo(entry.caFile).absoluteFilePath())) {
                if (why)
                    *why = QStringLiteral("the CA file of ") + wanted + QStringLiteral(" is not safe: ") + *problem;
                return std::nullopt;
            }
        }
        return entry;
    }
    // A refusal of the whole file takes precedence over the plain not-listed reason.
    if (why)
        *why = reason.isEmpty() ? QStringLiteral("the host's configuration does not allow the web API ") + wanted
                                : reason;
    return std::nullopt;
}

} // namespace kx::tunneld
