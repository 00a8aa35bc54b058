#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/session/SubIDDeviceDataModel.h"

namespace kx {

/// Ends any earlier session of a sub-ID for the device that wants to connect; the service may take long to answer.
struct TerminateEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/terminate";
    static constexpr double terminateTimeout = 15.0;

    TerminateEndpoint(QUrl baseURL, const TokenModel &token, const SubIDDeviceDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = authorizedHeader(token);
        fields.body = getBody(data);
        fields.timeout = terminateTimeout;
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
