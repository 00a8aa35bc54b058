#include "api/models/session/SubIDDeviceDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

// Both members are always written, so an empty device ID is sent as empty text.
JsonValue SubIDDeviceDataModel::encode() const
{
    JsonEncoder e;
    e.encode(subIDKey, subID);
    e.encode(deviceIDKey, deviceID);
    return std::move(e).value();
}

} // namespace kx
