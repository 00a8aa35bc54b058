/*
 * Builds the GET request for the newest client version of one platform, with the JSON header and
 * no body. The platform is kept as a member and turned into a path segment only when path() runs.
 */
#pragma once

#include "api/base/OSPlatform.h"
#include "api/endpoint/Endpoint.h"

namespace kx {

/// Reads the latest published client version of one platform.
struct AppVersionEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/config/version/";
    OSPlatform platform;

    AppVersionEndpoint(QUrl baseURL, OSPlatform platform, APIVersion version)
        : platform(platform)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        fields.version = version;
    }

    QString path() const override
    {
        // The platform's raw value goes through pathSegment and is appended directly after the
        // suffix.
        return versionedPath(fields.version, QString::fromLatin1(pathSuffix) + pathSegment(rawValue(platform)));
    }
};

} // namespace kx
