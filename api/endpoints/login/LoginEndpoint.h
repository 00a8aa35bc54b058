/*
 * Builds the login POST from the login record. The body is the record's own JSON, and the header
 * is the JSON header plus a platform entry.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/login/LoginDataModel.h"

namespace kx {

/// Logs a member in. The only path without a version segment.
struct LoginEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/api/login";

    LoginEndpoint(QUrl baseURL, const LoginDataModel &data)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = headerOf(data);
        fields.body = getBody(data);
        fields.version = APIVersion::v1;
    }

    // Returns the bare suffix, so the v1 version set in the constructor never reaches the path.
    QString path() const override { return QString::fromLatin1(pathSuffix); }
    static HeaderMap headerOf(const LoginDataModel &data)
    {
        // The platform entry is keyed by platformHeader, and its value is the raw form of the
        // record's xPlatform.
        HeaderMap header = jsonHeader();
        header.insert(QString::fromLatin1(platformHeader), rawValue(data.xPlatform));
        return header;
    }
};

} // namespace kx
