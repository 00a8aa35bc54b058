/*
 * Builds a GET with the JSON header and no body. All of the search input is sent as query items.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/recovery/IDsFindDataModel.h"

namespace kx {

/// Lists every member ID that matches a name and a contact.
struct IDsFindEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/find-ids";

    IDsFindEndpoint(QUrl baseURL, const IDsFindDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = jsonHeader();
        // All four items are always set, in the order contact, name, page, size, with page and
        // size written in decimal. Empty contact or name values are still sent.
        fields.queryItem = QList<QueryItem> { { IDsFindDataModel::contactKey, data.contact },
            { IDsFindDataModel::memberNameKey, data.memberName },
            { IDsFindDataModel::pageKey, QString::number(data.page) },
            { IDsFindDataModel::sizeKey, QString::number(data.size) } };
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
