#pragma once

#include "api/base/OSPlatform.h"

#include <QString>
#include <optional>

namespace kx {

class JsonValue;

/// The body of the connect call.
struct ConnectDataModel {
    QString subID {};
    /// The VPN kind: "ovpn" or "ikev2".
    QString type {};
    OSPlatform os = OSPlatform::iOS;
    std::optional<QString> deviceID {};

    static constexpr const char *subIDKey = "subId";
    static constexpr const char *typeKey = "type";
    static constexpr const char *osKey = "appType";
    static constexpr const char *deviceIDKey = "deviceId";

    JsonValue encode() const;
};

} // namespace kx
