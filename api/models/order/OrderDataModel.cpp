/*
 * Writes the order request body as JSON. All five keys are always written, and the amount goes
 * through the encoder's Decimal form.
 */
#include "api/models/order/OrderDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue OrderDataModel::encode() const
{
    JsonEncoder e;
    e.encode(uuidKey, uuid);
    e.encode(subIDKey, subID);
    e.encode(productCodeKey, productCode);
    e.encode(orderIDKey, orderID);
    e.encode(orderAmountKey, orderAmount);
    return std::move(e).value();
}

} // namespace kx
