/*
 * Builds a POST with the JSON header from the same record type as PasswordIssueEndpoint. Here the
 * whole record is sent in its own JSON form, not as a chosen map.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/recovery/PasswordIssueDataModel.h"

namespace kx {

/// Resets the password; sends the record in its own JSON form.
struct PasswordResetEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/reset-password";

    PasswordResetEndpoint(QUrl baseURL, const PasswordIssueDataModel &data, APIVersion version)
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
