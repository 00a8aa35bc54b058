/*
 * Builds a GET with the JSON header and no body, and puts the notice number into the path.
 */
#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Reads the full notice of one notice number.
struct NoticeDetailEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/noti/";
    qint64 no;

    NoticeDetailEndpoint(QUrl baseURL, qint64 data, APIVersion version)
        : no(data)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        fields.version = version;
    }

    QString path() const override
    {
        // The number is written in decimal and is not passed through pathSegment. For no 42, the
        // suffix reads "/app/noti/42".
        return versionedPath(fields.version, QString::fromLatin1(pathSuffix) + QString::number(no));
    }
};

} // namespace kx
