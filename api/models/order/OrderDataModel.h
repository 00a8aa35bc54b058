#pragma once

#include "api/json/Decimal.h"

#include <QString>

namespace kx {

class JsonValue;

/// The body of the order call. The product code travels as text here.
struct OrderDataModel {
    // Memberwise constructor rather than aggregate initialisation: GCC 12 destroys a braced aggregate
    // argument of a co_await-ed call twice, and these records are passed straight into facade calls.
    OrderDataModel() = default;
    OrderDataModel(QString uuid, QString subID, QString productCode, QString orderID, Decimal orderAmount)
        : uuid(std::move(uuid))
        , subID(std::move(subID))
        , productCode(std::move(productCode))
        , orderID(std::move(orderID))
        , orderAmount(std::move(orderAmount))
    { }

    QString uuid;
    QString subID;
    QString productCode;
    QString orderID;
    Decimal orderAmount;

    static constexpr const char *uuidKey = "uuid";
    static constexpr const char *subIDKey = "subId";
    static constexpr const char *productCodeKey = "prdCode";
    static constexpr const char *orderIDKey = "ordId";
    static constexpr const char *orderAmountKey = "ordAmt";

    JsonValue encode() const;
};

} // namespace kx
