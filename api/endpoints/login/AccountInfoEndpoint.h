#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Reads the account of the member who is logged in.
struct AccountInfoEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/member";

    AccountInfoEndpoint(QUrl baseURL, const TokenModel &token, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
