#pragma once

// The description of one web-API call, and how it becomes a request.
//
// Endpoint records derive from StoredEndpoint, which keeps the writable fields;
// a record adds its path parameter and computes its path:
//
//   struct VPNDetailEndpoint : StoredEndpoint {
//       QString subID;
//       VPNDetailEndpoint(QUrl baseURL, const TokenModel &token, QString data, APIVersion version)
//           : subID(std::move(data))
//       {
//           fields.baseURL = std::move(baseURL);
//           fields.method = HTTPMethod::get;
//           fields.header = authorizedHeader(token);
//           fields.version = version;
//       }
//       QString path() const override
//       {
//           return versionedPath(fields.version, "/app/service/" + pathSegment(subID));
//       }
//   };
//
// A path parameter always goes through pathSegment(), so it stays one segment
// whatever characters it holds; one that would name no segment of its own ("", "."
// or "..") makes path() and asURLRequest() fail with invalidPath, so nothing is sent. Bodies are made with
// getBody(record).

#include "api/base/APIVersion.h"
#include "api/base/HTTPMethod.h"
#include "api/base/WireHeaders.h"
#include "api/endpoint/URLRequest.h"
#include "api/envelope/TokenModel.h"
#include "api/json/JsonEncoder.h"
#include "api/json/JsonWriter.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>

namespace kx {

using HeaderMap = QMap<QString, QString>;

/// A query item: a name and an optional value.
struct QueryItem {
    QString name;
    std::optional<QString> value;
    friend bool operator==(const QueryItem &, const QueryItem &) = default;
};

class Endpoint {
public:
    static constexpr const char *contentTypeHeader = wire::contentType;
    static constexpr const char *jsonContentType = wire::jsonContentType;
    static constexpr const char *authorizationHeader = wire::authorization;
    static constexpr const char *refreshTokenHeader = wire::refreshToken;
    static constexpr const char *platformHeader = wire::platform;

    virtual ~Endpoint() = default;

    virtual QUrl baseURL() const = 0;
    virtual QString path() const = 0;
    virtual HTTPMethod method() const = 0;
    virtual HeaderMap header() const = 0;
    virtual void setHeader(HeaderMap header) = 0;
    virtual std::optional<QByteArray> body() const = 0;
    virtual std::optional<QList<QueryItem>> queryItem() const = 0;
    /// Seconds the client waits for the whole answer.
    virtual double timeout() const = 0;
    virtual APIVersion version() const = 0;

    /// Builds the request: base URL + path, the query items in order (none:
    /// no query part at all), method upper-cased, exactly the header entries,
    /// the body and the time-out. Throws APIClientError::invalidPath when no URL
    /// can be made. The endpoint itself is not changed.
    URLRequest asURLRequest() const;

    /// The JSON encoding of a body record, or nothing when it cannot be encoded.
    template <typename T> static std::optional<QByteArray> getBody(const T &value)
    {
        try {
            return JsonWriter::write(toJson(value));
        } catch (const JsonEncodingError &) {
            return std::nullopt; // an unencodable body is sent as no body, by design
        }
    }

    /// "/api/" + version + suffix.
    static QString versionedPath(APIVersion version, const QString &suffix);
    /// A path parameter percent-encoded so it stays one path segment. The empty text,
    /// "." and ".." would name the parent or the list instead: APIClientError::invalidPath.
    static QString pathSegment(const QString &parameter);
    /// {"Content-Type": "application/json"}.
    static HeaderMap jsonHeader();
    /// The JSON header plus "Authorization" and "QOVA-RT", each only when present, values unchanged.
    static HeaderMap authorizedHeader(const TokenModel &token);
};

/// The fields every endpoint record stores, in their order.
struct EndpointFields {
    QUrl baseURL;
    HTTPMethod method = HTTPMethod::get;
    HeaderMap header;
    std::optional<QByteArray> body;
    std::optional<QList<QueryItem>> queryItem;
    double timeout = 3.0;
    APIVersion version = APIVersion::v1;
};

/// An endpoint whose members read its stored fields; records add only their path.
class StoredEndpoint : public Endpoint {
public:
    EndpointFields fields;

    QUrl baseURL() const override { return fields.baseURL; }
    HTTPMethod method() const override { return fields.method; }
    HeaderMap header() const override { return fields.header; }
    void setHeader(HeaderMap header) override { fields.header = std::move(header); }
    std::optional<QByteArray> body() const override { return fields.body; }
    std::optional<QList<QueryItem>> queryItem() const override { return fields.queryItem; }
    double timeout() const override { return fields.timeout; }
    APIVersion version() const override { return fields.version; }
};

} // namespace kx
