#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// A verification code to send to an e-mail address. Its own JSON spells the member-ID key "memberID"; the endpoint
/// builds the wire body itself.
struct EmailVerificateDataModel {
    EmailVerificateDataModel() = default;
    /// The member ID comes first, although it is the second member.
    EmailVerificateDataModel(QString memberID, QString email)
        : email(std::move(email))
        , memberID(std::move(memberID))
    { }

    QString email;
    QString memberID;

    static constexpr const char *emailKey = "email";
    static constexpr const char *memberIDKey = "memberID";

    JsonValue encode() const;
};

} // namespace kx
