/*
 * Reads and writes the completion answer. Neither key is required when reading, so an empty object
 * still decodes.
 */
#include "api/models/order/OrderCompleteModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

OrderCompleteModel OrderCompleteModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    OrderCompleteModel model;
    // A missing payment number becomes -1, the same as the field's default. A missing transaction
    // ID becomes empty text.
    model.payNo = c.safeDecodeIfPresent<qint64>(payNoKey).value_or(-1);
    model.transactionID = c.safeDecodeIfPresent<QString>(transactionIDKey).value_or(QString());
    return model;
}

JsonValue OrderCompleteModel::encode() const
{
    JsonEncoder e;
    // Both keys are always written, including the -1 or empty placeholders.
    e.encode(payNoKey, payNo);
    e.encode(transactionIDKey, transactionID);
    return std::move(e).value();
}

} // namespace kx
