/*
 * Reads and writes one find-IDs result that holds a member ID. The read uses the container's
 * decode rather than safeDecode.
 */
#include "api/models/recovery/IDsFindModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

IDsFindModel IDsFindModel::decode(const JsonDecoder &decoder)
{
    IDsFindModel model;
    model.memberID = decoder.container().decode<QString>(memberIDKey);
    return model;
}

JsonValue IDsFindModel::encode() const
{
    JsonEncoder e;
    e.encode(memberIDKey, memberID);
    return std::move(e).value();
}

} // namespace kx
