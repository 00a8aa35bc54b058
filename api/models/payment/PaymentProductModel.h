#pragma once

#include "api/json/Decimal.h"
#include "api/models/service/ServiceProductType.h"

#include <QString>
#include <QUuid>

namespace kx {

class JsonDecoder;
class JsonValue;

/// One product of a payment, for one sub-ID; every made or read value gets a new `id`.
struct PaymentProductModel {
    QUuid id = QUuid::createUuid();
    QString subID;
    ServiceProductType serviceType = ServiceProductType::staticVPN;
    Decimal productPrice;
    qint64 productCount = 0;
    Decimal discountPrice;
    QString currency = QStringLiteral("KRW");

    static constexpr const char *subIDKey = "subId";
    static constexpr const char *serviceTypeKey = "srvType";
    static constexpr const char *productPriceKey = "prdPrice";
    static constexpr const char *productCountKey = "prdCnt";
    static constexpr const char *discountPriceKey = "discPrice";
    static constexpr const char *currencyKey = "currency";

    static PaymentProductModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
