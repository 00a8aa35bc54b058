/*
 * Builds an authorized GET with no body for one payment, and puts the order ID as the last path
 * segment.
 */
#pragma once

#include "api/endpoint/Endpoint.h"

namespace kx {

/// Reads the detail of one payment.
struct PaymentDetailEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/history/payment/";
    QString orderID;

    PaymentDetailEndpoint(QUrl baseURL, const TokenModel &token, QString data, APIVersion version)
        : orderID(std::move(data))
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::get;
        fields.header = authorizedHeader(token);
        fields.version = version;
    }

    QString path() const override
    {
        // The order ID is read when this runs and goes through pathSegment.
        // PaymentProductListEndpoint builds on the same prefix.
        return versionedPath(fields.version, QString::fromLatin1(pathSuffix) + pathSegment(orderID));
    }
};

} // namespace kx
