/*
 * Decodes and encodes the connection details under their short keys. All five members are read
 * with the plain safeDecode, none optional, and encode writes every one back in the same order.
 */
#include "api/models/session/ConnectModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

ConnectModel ConnectModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    ConnectModel model;
    model.publicIP = c.safeDecode<QString>(publicIPKey);
    model.serverIP = c.safeDecode<QString>(serverIPKey);
    model.accessID = c.safeDecode<QString>(accessIDKey);
    model.accessPassword = c.safeDecode<QString>(accessPasswordKey);
    model.cert = c.safeDecode<QString>(certKey);
    return model;
}

JsonValue ConnectModel::encode() const
{
    JsonEncoder e;
    e.encode(publicIPKey, publicIP);
    e.encode(serverIPKey, serverIP);
    e.encode(accessIDKey, accessID);
    e.encode(accessPasswordKey, accessPassword);
    e.encode(certKey, cert);
    return std::move(e).value();
}

} // namespace kx
