#pragma once

#include "api/models/membership/SignUpAuthType.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The sign-up request, sent in its own JSON form. Optional members are left out when empty.
struct SignUpDataModel {
    // Memberwise constructor rather than aggregate initialisation: GCC 12 destroys a braced aggregate
    // argument of a co_await-ed call twice, and these records are passed straight into facade calls.
    SignUpDataModel() = default;
    SignUpDataModel(QString memberID, QString memberPassword, QString memberName, QString email, QString phone,
        SignUpAuthType authType, std::optional<qint64> phoneVerificationID = std::nullopt,
        std::optional<bool> isTerms = std::nullopt, std::optional<bool> isPrivacy = std::nullopt)
        : memberID(std::move(memberID))
        , memberPassword(std::move(memberPassword))
        , memberName(std::move(memberName))
        , email(std::move(email))
        , phone(std::move(phone))
        , authType(authType)
        , phoneVerificationID(phoneVerificationID)
        , isTerms(isTerms)
        , isPrivacy(isPrivacy)
    { }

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
