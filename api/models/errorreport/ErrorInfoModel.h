#pragma once

#include "api/base/OSPlatform.h"

#include <QString>
#include <QUuid>

namespace kx {

class JsonDecoder;
class JsonValue;

/// A stored error report with its registration date. Every member is required and read plainly;
/// each decoded record gets a new random `id`.
struct ErrorInfoModel {
    QUuid id = QUuid::createUuid();
    QString errorType;
    QString errorCode;
    QString errorMessage;
    QString subID;
    OSPlatform os = OSPlatform::iOS;
    QString vpnProtocol;
    QString deviceName;
    QString serviceType;
    QString publicIP;
    QString registerDate;

    static constexpr const char *idKey = "id";
    static constexpr const char *errorTypeKey = "errorType";
    static constexpr const char *errorCodeKey = "errorCode";
    static constexpr const char *errorMessageKey = "errorMessage";
    static constexpr const char *subIDKey = "subId";
    static constexpr const char *osKey = "os";
    static constexpr const char *vpnProtocolKey = "protocol";
    static constexpr const char *deviceNameKey = "deviceName";
    static constexpr const char *serviceTypeKey = "srvType";
    static constexpr const char *publicIPKey = "pubIp";
    static constexpr const char *registerDateKey = "regDate";

    static ErrorInfoModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
