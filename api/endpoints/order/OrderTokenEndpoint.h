/*
 * Builds an authorized GET with no body, and places the UUID in the path between "/appstore/ord/"
 * and "/exists".
 */
#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Asks whether a UUID is already taken by an order.
struct OrderTokenEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/appstore/ord/";
    static constexpr const char *pathTail = "/exists";
    // The UUID is moved in at construction and read each time path() runs.
    QString uuid;

    OrderTokenEndpoint(QUrl baseURL, const TokenModel &token, QString data, APIVersion version)
        : uuid(std::move(data))
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        fields.version = version;
    }

    QString path() const override
    {
        // The UUID goes through pathSegment. The "/exists" tail is always appended after it.
        return versionedPath(
            fields.version, QString::fromLatin1(pathSuffix) + pathSegment(uuid) + QString::fromLatin1(pathTail));
    }
};

} // namespace kx
