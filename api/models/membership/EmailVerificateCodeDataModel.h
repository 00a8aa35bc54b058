#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// A verification code to check for an e-mail address; the endpoint builds the wire body itself.
struct EmailVerificateCodeDataModel {
    QString email;
    QString code;

    static constexpr const char *emailKey = "email";
    static constexpr const char *codeKey = "code";

    JsonValue encode() const;
};

} // namespace kx
