/*
 * Builds an authorized POST to "/app/connect". The body is the connection record in its own JSON
 * form, produced by getBody.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/session/ConnectDataModel.h"

namespace kx {

/// Fetches the connection details of a sub-ID.
struct ConnectEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/connect";

    ConnectEndpoint(QUrl baseURL, const TokenModel &token, const ConnectDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = authorizedHeader(token);
        fields.body = getBody(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
