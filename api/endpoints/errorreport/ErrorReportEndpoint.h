/*
 * Builds a POST that carries the error report in its own JSON form under the JSON header.
 * ErrorListEndpoint uses the same suffix with GET, so only the method tells the two calls apart.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/errorreport/ErrorDataModel.h"

namespace kx {

/// Posts an error report.
struct ErrorReportEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/error";

    ErrorReportEndpoint(QUrl baseURL, const ErrorDataModel &data, APIVersion version)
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
