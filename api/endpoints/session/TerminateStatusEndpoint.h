#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/session/SubIDBody.h"

namespace kx {

/// Asks whether the session of a sub-ID has ended; always version v1.
struct TerminateStatusEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/terminate/status";

    TerminateStatusEndpoint(QUrl baseURL, const TokenModel &token, const QString &data)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = authorizedHeader(token);
        fields.body = subIDBody(data);
        fields.version = APIVersion::v1;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
