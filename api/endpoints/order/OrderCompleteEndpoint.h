/*
 * Builds an authorized POST that carries the completion record in its own JSON form. Its suffix
 * sits beside OrderEndpoint's under "/appstore/payment".
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/order/OrderCompleteDataModel.h"

namespace kx {

/// Reports the store transaction that paid an order.
struct OrderCompleteEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/appstore/payment/complete";

    OrderCompleteEndpoint(QUrl baseURL, const TokenModel &token, const OrderCompleteDataModel &data, APIVersion version)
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
