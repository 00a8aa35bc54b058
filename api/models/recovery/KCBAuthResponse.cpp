/*
 * Reads and writes the verification envelope: decode pulls success and the nested result from one
 * keyed container, and encode writes both keys back under the same constants.
 */
#include "api/models/recovery/KCBAuthResponse.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

KCBAuthResponse KCBAuthResponse::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    KCBAuthResponse response;
    response.success = c.decode<bool>(successKey);
    response.data = c.decode<KCBAuthResultModel>(dataKey);
    return response;
}

JsonValue KCBAuthResponse::encode() const
{
    JsonEncoder e;
    e.encode(successKey, success);
    e.encode(dataKey, data);
    return std::move(e).value();
}

} // namespace kx
