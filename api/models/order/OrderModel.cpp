/*
 * Reads and writes the order answer. Its only field is the order ID, which is read through
 * safeDecode without any fallback value.
 */
#include "api/models/order/OrderModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

OrderModel OrderModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    OrderModel model;
    model.orderID = c.safeDecode<QString>(orderIDKey);
    return model;
}

JsonValue OrderModel::encode() const
{
    JsonEncoder e;
    e.encode(orderIDKey, orderID);
    return std::move(e).value();
}

} // namespace kx
