/*
 * Reads and writes the two optional tokens under their header-name keys. Each token is read with
 * decodeIfPresent and written only when it holds a value.
 */
#include "api/envelope/TokenModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

TokenModel TokenModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    return { c.decodeIfPresent<QString>(accessTokenKey), c.decodeIfPresent<QString>(refreshTokenKey) };
}

JsonValue TokenModel::encode() const
{
    JsonEncoder e;
    e.encodeIfPresent(accessTokenKey, accessToken);
    e.encodeIfPresent(refreshTokenKey, refreshToken);
    return std::move(e).value();
}

} // namespace kx
