/*
 * Declares the outgoing error report: nine optional members, each paired with its wire key. The
 * type has encode only and no decode, so it is built in code and sent, never read back from JSON.
 */
#pragma once

#include "api/base/OSPlatform.h"

#include <QString>
#include <optional>

namespace kx {

class JsonValue;

/// An error report. Absent members are left out of the JSON entirely, never written as null.
struct ErrorDataModel {
    std::optional<QString> errorType {};
    std::optional<QString> errorCode {};
    std::optional<QString> errorMessage {};
    std::optional<QString> subID {};
    // Holds a platform enum rather than text, so it is encoded through the OSPlatform mapping.
    std::optional<OSPlatform> os {};
    std::optional<QString> vpnProtocol {};
    std::optional<QString> deviceName {};
    std::optional<QString> serviceType {};
    std::optional<QString> publicIP {};

    static constexpr const char *errorTypeKey = "errorType";
    static constexpr const char *errorCodeKey = "errorCode";
    static constexpr const char *errorMessageKey = "errorMessage";
    static constexpr const char *subIDKey = "subId";
    static constexpr const char *osKey = "os";
    static constexpr const char *vpnProtocolKey = "protocol";
    static constexpr const char *deviceNameKey = "deviceName";
    // The wire keys are short forms: serviceType goes out as "srvType" and publicIP as "pubIp".
    static constexpr const char *serviceTypeKey = "srvType";
    static constexpr const char *publicIPKey = "pubIp";

    JsonValue encode() const;
};

} // namespace kx
