#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/models/session/SubIDDeviceDataModel.h"

namespace kx {

/// The one-member body {"subId": sub-ID} of the session calls that name only a sub-ID.
inline std::optional<QByteArray> subIDBody(const QString &subID)
{
    JsonEncoder e;
    e.encode(SubIDDeviceDataModel::subIDKey, subID);
    return Endpoint::getBody(std::move(e).value());
}

} // namespace kx
