/*
 * Builds an authorized GET with no body. The sub-ID and device ID are sent as query items.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/session/SubIDDeviceDataModel.h"

namespace kx {

/// Asks whether the session of a sub-ID may restart on a device.
struct RestartEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/restart/status";

    RestartEndpoint(QUrl baseURL, const TokenModel &token, const SubIDDeviceDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        // Both items are always set, sub-ID first and device ID second. TerminateEndpoint takes
        // the same record type but posts it as a JSON body instead.
        fields.queryItem = QList<QueryItem> { { SubIDDeviceDataModel::subIDKey, data.subID },
            { SubIDDeviceDataModel::deviceIDKey, data.deviceID } };
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
