/*
 * Builds a URLRequest from an endpoint's virtual members and supplies the helpers that records use
 * for their paths and headers. asURLRequest reads baseURL, path, queryItem, timeout, method,
 * header and body in turn. It throws invalidPath when the base or the joined URL is unusable.
 */
#include "api/endpoint/Endpoint.h"

#include "api/base/APIClientError.h"

#include <cmath>

namespace kx {

namespace {
// Unreserved characters stay as they are; everything else is escaped, '+' and
// '/' included, so a value means the same to every server.
QByteArray encodeComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}
} // namespace

URLRequest Endpoint::asURLRequest() const
{
    const QUrl base = baseURL();
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        throw APIClientError::invalidPath();

    QUrl url = base;
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    QString endpointPath = path();
    if (!endpointPath.startsWith(u'/'))
        endpointPath.prepend(u'/');
    url.setPath(basePath + endpointPath, QUrl::TolerantMode);
    url.setFragment(QString());

    const auto items = queryItem();
    if (items) {
        QByteArray query;
        for (const auto &item : *items) {
            if (!query.isEmpty())
                query += '&';
            query += encodeComponent(item.name);
            // An item without a value writes its name alone: items a="1" and b with no value give
            // "a=1&b".
            if (item.value)
                query += '=' + encodeComponent(*item.value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
    } else {
        url.setQuery(QString());
    }
    if (!url.isValid())
        throw APIClientError::invalidPath();

    URLRequest request;
    request.url = url;
    const double seconds = timeout();
    // Zero, negative, NaN or infinite seconds keep the request's default time-out; 2.5 gives 2500
    // ms.
    if (std::isfinite(seconds) && seconds > 0)
        request.timeoutInterval = std::chrono::milliseconds(std::llround(seconds * 1000));
    request.httpMethod = rawValue(method()).toUpper().toLatin1();
    const HeaderMap fields = header();
    // QMap iterates in key order, so the fields go out sorted by name, not in the order they were
    // inserted.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        request.headerFields.append({ it.key(), it.value() });
    request.httpBody = body();
    return request;
}

QString Endpoint::versionedPath(APIVersion version, const QString &suffix)
{
    return QStringLiteral("/api/") + rawValue(version) + suffix;
}

QString Endpoint::pathSegment(const QString &parameter)
{
    // Dots are unreserved and stay as they are, and servers and proxies resolve dot
    // segments: "/app/service/.." is "/app", with the caller's token on it.
    if (parameter.isEmpty() || parameter == u"." || parameter == u"..")
        throw APIClientError::invalidPath();
    // A slash is escaped too: "a/b" becomes "a%2Fb", which stays one segment.
    return QString::fromLatin1(encodeComponent(parameter));
}

HeaderMap Endpoint::jsonHeader()
{
    return HeaderMap { { contentTypeHeader, jsonContentType } };
}

HeaderMap Endpoint::authorizedHeader(const TokenModel &token)
{
    HeaderMap header = jsonHeader();
    // An absent token leaves its header out rather than sending an empty value.
    if (token.accessToken)
        header.insert(authorizationHeader, *token.accessToken);
    if (token.refreshToken)
        header.insert(refreshTokenHeader, *token.refreshToken);
    return header;
}

} // namespace kx
