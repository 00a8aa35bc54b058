/*
 * Builds an authorized GET with no body. The page, size and sort are sent as query items.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/payment/PaymentListDataModel.h"

namespace kx {

/// Reads one page of the customer's payments.
struct PaymentListEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/history/payments";

    PaymentListEndpoint(QUrl baseURL, const TokenModel &token, const PaymentListDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        // All three items are always present in the order page, size, sort. The numbers are
        // written in decimal, so page 2 with size 20 yields "2" and "20". Sort is sent as it
        // stands, even when empty.
        fields.queryItem = QList<QueryItem> { { PaymentListDataModel::pageKey, QString::number(data.page) },
            { PaymentListDataModel::sizeKey, QString::number(data.size) },
            { PaymentListDataModel::sortKey, data.sort } };
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
