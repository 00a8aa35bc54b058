/*
 * Builds an authorized POST that carries the cancel record in its own JSON form. Its suffix
 * extends OrderEndpoint's "/appstore/payment/ord" with "/failure".
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/order/OrderCancelDataModel.h"

namespace kx {

/// Reports that the purchase of an order was cancelled.
struct OrderCancelEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/appstore/payment/ord/failure";

    OrderCancelEndpoint(QUrl baseURL, const TokenModel &token, const OrderCancelDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = authorizedHeader(token);
        fields.body = getBody(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
