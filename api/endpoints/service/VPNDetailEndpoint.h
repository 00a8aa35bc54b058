/*
 * Builds an authorized GET with no body for one VPN service, and puts the sub-ID as the last path
 * segment.
 */
#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Reads the VPN service of one sub-ID.
struct VPNDetailEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/service/";
    QString subID;

    VPNDetailEndpoint(QUrl baseURL, const TokenModel &token, QString data, APIVersion version)
        : subID(std::move(data))
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        fields.version = version;
    }

    QString path() const override
    {
        // The sub-ID is read when this runs and goes through pathSegment, directly after
        // "/app/service/".
        return versionedPath(fields.version, QString::fromLatin1(pathSuffix) + pathSegment(subID));
    }
};

} // namespace kx
