/*
 * Builds an authorized GET for the products of one payment. The order ID from the record goes into
 * the path, while page, size and sort go into the query.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/payment/PaymentProductDataModel.h"

namespace kx {

/// Reads one page of the products of one payment.
struct PaymentProductListEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/history/payment/";
    static constexpr const char *pathTail = "/products";
    // Copied from the record in the initializer, so the path keeps this order ID even if the
    // record changes later.
    QString orderID;

    PaymentProductListEndpoint(
        QUrl baseURL, const TokenModel &token, const PaymentProductDataModel &data, APIVersion version)
        : orderID(data.orderID)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        // All three items are always set, in the order page, size, sort, with the numbers written
        // in decimal.
        fields.queryItem = QList<QueryItem> { { PaymentProductDataModel::pageKey, QString::number(data.page) },
            { PaymentProductDataModel::sizeKey, QString::number(data.size) },
            { PaymentProductDataModel::sortKey, data.sort } };
        fields.version = version;
    }

    QString path() const override
    {
        // The order ID, passed through pathSegment, sits between "/history/payment/" and
        // "/products".
        return versionedPath(
            fields.version, QString::fromLatin1(pathSuffix) + pathSegment(orderID) + QString::fromLatin1(pathTail));
    }
};

} // namespace kx
