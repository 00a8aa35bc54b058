#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Reads the terms of use and the privacy policy.
struct AppInfoEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/config/info";

    AppInfoEndpoint(QUrl baseURL, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
