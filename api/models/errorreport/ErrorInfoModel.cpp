/*
 * Reads and writes a stored error report in which every member is required. Decoding uses plain
 * decode for each key, so it reports the decoder's own errors. The id is never read from JSON: a
 * decoded record keeps the random id its member initialiser gave it, and only encode writes an id.
 */
#include "api/models/errorreport/ErrorInfoModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

ErrorInfoModel ErrorInfoModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    ErrorInfoModel model;
    model.subID = c.decode<QString>(subIDKey);
    model.vpnProtocol = c.decode<QString>(vpnProtocolKey);
    model.serviceType = c.decode<QString>(serviceTypeKey);
    model.publicIP = c.decode<QString>(publicIPKey);
    model.registerDate = c.decode<QString>(registerDateKey);
    model.errorType = c.decode<QString>(errorTypeKey);
    model.errorCode = c.decode<QString>(errorCodeKey);
    model.errorMessage = c.decode<QString>(errorMessageKey);
    // The platform is decoded through its enum mapping, not kept as text.
    model.os = c.decode<OSPlatform>(osKey);
    model.deviceName = c.decode<QString>(deviceNameKey);
    return model;
}

JsonValue ErrorInfoModel::encode() const
{
    JsonEncoder e;
    e.encode(subIDKey, subID);
    e.encode(vpnProtocolKey, vpnProtocol);
    e.encode(serviceTypeKey, serviceType);
    e.encode(publicIPKey, publicIP);
    e.encode(registerDateKey, registerDate);
    // The id goes out without braces and in upper case, so "a3f0c1d2-5b6e-4f70-9a8b-0c1d2e3f4a5b"
    // is written as "A3F0C1D2-5B6E-4F70-9A8B-0C1D2E3F4A5B". Decoding this output again gives a new
    // id.
    e.encode(idKey, id.toString(QUuid::WithoutBraces).toUpper());
    e.encode(errorTypeKey, errorType);
    e.encode(errorCodeKey, errorCode);
    e.encode(errorMessageKey, errorMessage);
    e.encode(osKey, os);
    e.encode(deviceNameKey, deviceName);
    return std::move(e).value();
}

} // namespace kx
