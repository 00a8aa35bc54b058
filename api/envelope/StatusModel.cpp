/*
 * Reads and writes the single "status" flag. decode uses plain decode on the container, not the
 * safeDecode that the body envelopes use.
 */
#include "api/envelope/StatusModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

StatusModel StatusModel::decode(const JsonDecoder &decoder)
{
    StatusModel model;
    model.status = decoder.container().decode<bool>(statusKey);
    return model;
}

JsonValue StatusModel::encode() const
{
    JsonEncoder e;
    e.encode(statusKey, status);
    return std::move(e).value();
}

} // namespace kx
