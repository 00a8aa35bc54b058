#pragma once

#include "api/json/Decimal.h"

namespace kx {

class JsonDecoder;
class JsonValue;

/// One purchasable product; price and discount are exact decimals.
struct ProductInfoModel {
    qint64 code = 0;
    qint64 count = 0;
    Decimal price;
    Decimal discount;

    static constexpr const char *codeKey = "prdCode";
    static constexpr const char *countKey = "prdCnt";
    static constexpr const char *priceKey = "prdPriceIos";
    static constexpr const char *discountKey = "prdDisc";

    static ProductInfoModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
