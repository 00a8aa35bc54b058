/*
 * Builds an authorized GET with no body for a page of VPN services. queryOf turns the record into
 * query items, and path() stays fixed.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/service/ServiceDataModel.h"

namespace kx {

/// Reads one page of the customer's VPN services.
struct VPNListEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/app/service";

    VPNListEndpoint(QUrl baseURL, const TokenModel &token, const ServiceDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        fields.queryItem = queryOf(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
    /// "page", "size", and "connectType" only when a filter is set.
    static QList<QueryItem> queryOf(const ServiceDataModel &data)
    {
        // Page and size are always present, in that order, written in decimal.
        QList<QueryItem> items { { ServiceDataModel::pageKey, QString::number(data.page) },
            { ServiceDataModel::sizeKey, QString::number(data.size) } };
        // The filter is added only when it is non-empty. For page 0, size 10 and an empty
        // connectType, the list has exactly two items.
        if (!data.connectType.isEmpty())
            items.append({ ServiceDataModel::connectTypeKey, data.connectType });
        return items;
    }
};

} // namespace kx
