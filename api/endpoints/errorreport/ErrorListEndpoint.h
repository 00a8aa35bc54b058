#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/errorreport/ErrorDataModel.h"

namespace kx {

/// Lists error reports. The report it is made with is not sent.
struct ErrorListEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/error";

    ErrorListEndpoint(QUrl baseURL, const ErrorDataModel &, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
