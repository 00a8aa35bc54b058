/*
 * Reads and writes a payment cancellation. Only the point count has a fallback, so amount and date
 * must read for the record to decode.
 */
#include "api/models/payment/PaymentCancelModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

PaymentCancelModel PaymentCancelModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    PaymentCancelModel model;
    // A missing cancelled-point count reads as 0. The amount and date that follow have no
    // fallback.
    model.point = c.safeDecodeIfPresent<qint64>(pointKey).value_or(0);
    model.amount = c.safeDecode<Decimal>(amountKey);
    model.date = c.safeDecode<QString>(dateKey);
    return model;
}

JsonValue PaymentCancelModel::encode() const
{
    JsonEncoder e;
    e.encode(pointKey, point);
    e.encode(amountKey, amount);
    e.encode(dateKey, date);
    return std::move(e).value();
}

} // namespace kx
