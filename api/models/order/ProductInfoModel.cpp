/*
 * Converts one product entry from and to JSON. Code, count and price are read with safeDecode and
 * no fallback.
 */
#include "api/models/order/ProductInfoModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

ProductInfoModel ProductInfoModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    ProductInfoModel model;
    model.code = c.safeDecode<qint64>(codeKey);
    model.count = c.safeDecode<qint64>(countKey);
    model.price = c.safeDecode<Decimal>(priceKey);
    // Only the discount may be missing, and then it reads as zero. Encode therefore always writes
    // a discount key, even for a product sent without one.
    model.discount = c.safeDecodeIfPresent<Decimal>(discountKey).value_or(Decimal(0));
    return model;
}

JsonValue ProductInfoModel::encode() const
{
    JsonEncoder e;
    e.encode(codeKey, code);
    e.encode(countKey, count);
    e.encode(discountKey, discount);
    e.encode(priceKey, price);
    return std::move(e).value();
}

} // namespace kx
