#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"

namespace kx {

/// Withdraws the member: a DELETE that carries the password in its body.
struct UserCancelEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/member";

    UserCancelEndpoint(QUrl baseURL, const TokenModel &token, const QString &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::delete_;
        fields.header = authorizedHeader(token);
        fields.body = textMapBody({ { "mberPw", data } });
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
