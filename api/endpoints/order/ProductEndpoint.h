/*
 * Builds an authorized GET with no body. The product kind and the payment type are sent as query
 * items, not in the path.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/order/ProductInfoDataModel.h"

namespace kx {

/// Lists the products sold for one product kind and one payment type.
struct ProductEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/payment/service/products";

    ProductEndpoint(QUrl baseURL, const TokenModel &token, const ProductInfoDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        // Both items are always set, serviceType first and payType second, even when a value is
        // empty. Their names come from the record's key constants.
        fields.queryItem = QList<QueryItem> { { ProductInfoDataModel::serviceTypeKey, data.serviceType },
            { ProductInfoDataModel::payTypeKey, data.payType } };
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
