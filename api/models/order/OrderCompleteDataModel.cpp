/*
 * Serialises the completion request to JSON, and always writes both the order and the transaction
 * key.
 */
#include "api/models/order/OrderCompleteDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue OrderCompleteDataModel::encode() const
{
    JsonEncoder e;
    e.encode(orderIDKey, orderID);
    e.encode(transactionIDKey, transactionID);
    return std::move(e).value();
}

} // namespace kx
