/*
 * Builds the sign-up POST with the JSON header and no token. The body is the sign-up record in its
 * own JSON form, produced by getBody.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/membership/SignUpDataModel.h"

namespace kx {

/// Signs a new member up.
struct SignupEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/sign-up";

    SignupEndpoint(QUrl baseURL, const SignUpDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = jsonHeader();
        fields.body = getBody(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
