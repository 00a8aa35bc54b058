/*
 * Builds a GET with the JSON header and no body, and puts the e-mail address in the path itself,
 * between the suffix and "/exists".
 */
#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Asks whether an e-mail address already exists.
struct EmailDuplicateEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/email/";
    static constexpr const char *pathTail = "/exists";
    QString email;

    EmailDuplicateEndpoint(QUrl baseURL, QString data, APIVersion version)
        : email(std::move(data))
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        fields.version = version;
    }

    // The address is read each time this runs and goes through pathSegment. The "/exists" tail
    // always follows it, and versionedPath receives the joined suffix.
    QString path() const override
    {
        return versionedPath(
            fields.version, QString::fromLatin1(pathSuffix) + pathSegment(email) + QString::fromLatin1(pathTail));
    }
};

} // namespace kx
