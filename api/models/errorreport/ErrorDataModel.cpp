/*
 * Builds the JSON body of an error report by writing each optional member with encodeIfPresent, so
 * only the members that hold a value become keys.
 */
#include "api/models/errorreport/ErrorDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue ErrorDataModel::encode() const
{
    JsonEncoder e;
    // The keys are written in this fixed order, not in declaration order: sub-ID, protocol,
    // service type and public IP come before the error itself.
    e.encodeIfPresent(subIDKey, subID);
    e.encodeIfPresent(vpnProtocolKey, vpnProtocol);
    e.encodeIfPresent(serviceTypeKey, serviceType);
    e.encodeIfPresent(publicIPKey, publicIP);
    e.encodeIfPresent(errorTypeKey, errorType);
    e.encodeIfPresent(errorCodeKey, errorCode);
    e.encodeIfPresent(errorMessageKey, errorMessage);
    e.encodeIfPresent(osKey, os);
    e.encodeIfPresent(deviceNameKey, deviceName);
    return std::move(e).value();
}

} // namespace kx
