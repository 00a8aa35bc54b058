/*
 * Builds an authorized POST whose body is the single-member sub-ID map from subIDBody. Unlike
 * TerminateEndpoint, it sets no timeout of its own, and it takes the version from the caller.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/session/SubIDBody.h"

namespace kx {

/// Tells the service that the session of a sub-ID ended.
struct TerminatedEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/terminated";

    TerminatedEndpoint(QUrl baseURL, const TokenModel &token, const QString &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = authorizedHeader(token);
        fields.body = subIDBody(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
