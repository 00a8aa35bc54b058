#pragma once

#include "api/models/membership/SignUpAuthType.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The sign-up request, sent in its own JSON form. Optional members are left out when empty.
struct SignUpDataModel {
    QString memberID;
    QString memberPassword;
    QString memberName;
    QString email;
    QString phone;
    SignUpAuthType authType = SignUpAuthType::none;
    std::optional<qint64> phoneVerificationID;
    std::optional<bool> isTerms;
    std::optional<bool> isPrivacy;

    static constexpr const char *memberIDKey = "mberId";
    static constexpr const char *memberPasswordKey = "mberPw";
    static constexpr const char *memberNameKey = "mberNm";
    static constexpr const char *emailKey = "email";
    static constexpr const char *phoneKey = "phone";
    static constexpr const char *authTypeKey = "authType";
    static constexpr const char *phoneVerificationIDKey = "phoneVerificationId";
    static constexpr const char *isTermsKey = "termsYn";
    static constexpr const char *isPrivacyKey = "privacyYn";

    /// Plain reading: the decoder's own errors.
    static SignUpDataModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
