/*
 * Writes the cancellation body as a JSON object, and leaves out the error message key when the
 * message is absent.
 */
#include "api/models/order/OrderCancelDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue OrderCancelDataModel::encode() const
{
    JsonEncoder e;
    e.encode(orderIDKey, orderID);
    e.encode(errorCodeKey, errorCode);
    e.encodeIfPresent(errorMessageKey, errorMessage);
    return std::move(e).value();
}

} // namespace kx
