/*
 * Maps an optional code and message between JSON and ErrorModel. Missing keys decode to nullopt,
 * and encode leaves out any member that holds no value.
 */
#include "api/models/errorreport/ErrorModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

ErrorModel ErrorModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    ErrorModel model;
    // Plain decodeIfPresent is used, so a value of the wrong type is reported by the decoder.
    model.code = c.decodeIfPresent<QString>(codeKey);
    model.message = c.decodeIfPresent<QString>(messageKey);
    return model;
}

JsonValue ErrorModel::encode() const
{
    JsonEncoder e;
    e.encodeIfPresent(codeKey, code);
    e.encodeIfPresent(messageKey, message);
    return std::move(e).value();
}

} // namespace kx
