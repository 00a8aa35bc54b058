#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// A verification code to check for a phone number; the endpoint builds the wire body itself.
struct PhoneVerificateCodeDataModel {
    QString phone;
    QString code;

    static constexpr const char *phoneKey = "phone";
    static constexpr const char *codeKey = "code";

    JsonValue encode() const;
};

} // namespace kx
