/*
 * Builds an authorized POST whose body holds only the password, with the member token in the
 * header.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"

namespace kx {

/// Checks the member's current password.
struct PasswordCheckEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/member/check-password";

    PasswordCheckEndpoint(QUrl baseURL, const TokenModel &token, const QString &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = authorizedHeader(token);
        // The single member is keyed "password". UserCancelEndpoint, by contrast, sends the
        // password under "mberPw".
        fields.body = textMapBody({ { "password", data } });
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
