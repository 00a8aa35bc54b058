/*
 * Builds an authorized POST that registers an order, using the order record's own JSON as the
 * body. OrderCancelEndpoint adds "/failure" to this suffix.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/order/OrderDataModel.h"

namespace kx {

/// Registers an order.
struct OrderEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/appstore/payment/ord";

    OrderEndpoint(QUrl baseURL, const TokenModel &token, const OrderDataModel &data, APIVersion version)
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
