/*
 * Builds a GET with the JSON header and no body, and places the member ID in the path between
 * "/user/" and "/exists".
 */
#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Asks whether a member ID already exists.
struct IDDuplicateEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/";
    static constexpr const char *pathTail = "/exists";
    QString id;

    IDDuplicateEndpoint(QUrl baseURL, QString data, APIVersion version)
        : id(std::move(data))
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        fields.version = version;
    }

    // The ID is read when this runs and goes through pathSegment. The suffix, the segment and the
    // tail are then joined before versionedPath.
    QString path() const override
    {
        return versionedPath(
            fields.version, QString::fromLatin1(pathSuffix) + pathSegment(id) + QString::fromLatin1(pathTail));
    }
};

} // namespace kx
