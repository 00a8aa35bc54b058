#include "api/models/session/ConnectDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

// The device ID is written only when set; sub-ID, VPN kind and platform are always sent.
JsonValue ConnectDataModel::encode() const
{
    JsonEncoder e;
    e.encode(subIDKey, subID);
    e.encode(typeKey, type);
    e.encode(osKey, os);
    e.encodeIfPresent(deviceIDKey, deviceID);
    return std::move(e).value();
}

} // namespace kx
