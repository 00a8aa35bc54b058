#pragma once

#include "api/base/OSPlatform.h"

#include <QString>

namespace kx {

class JsonValue;

/// The log-in body; the platform is not part of it but travels in the "X-Platform" header.
struct LoginDataModel {
    QString id;
    QString password;
    OSPlatform xPlatform = OSPlatform::iOS;

    static constexpr const char *idKey = "mberId";
    static constexpr const char *passwordKey = "mberPw";

    JsonValue encode() const;
};

} // namespace kx
