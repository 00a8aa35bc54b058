/*
 * Reads and writes the code-and-message record. decode takes both strings from the keyed container
 * with safeDecode, and encode writes them back under the same "code" and "message" keys.
 */
#include "api/envelope/CodeMessageModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

CodeMessageModel CodeMessageModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    CodeMessageModel model;
    model.code = c.safeDecode<QString>(codeKey);
    model.message = c.safeDecode<QString>(messageKey);
    return model;
}

JsonValue CodeMessageModel::encode() const
{
    JsonEncoder e;
    e.encode(codeKey, code);
    e.encode(messageKey, message);
    return std::move(e).value();
}

} // namespace kx
