#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// A verification code to send to a phone number. Its own JSON spells the member-ID key "memberID"; the endpoint builds
/// the wire body itself.
struct PhoneVerificateDataModel {
    PhoneVerificateDataModel() = default;
    /// The member ID comes first, although it is the second member.
    PhoneVerificateDataModel(QString memberID, QString phone)
        : phone(std::move(phone))
        , memberID(std::move(memberID))
    { }

    QString phone;
    QString memberID;

    static constexpr const char *phoneKey = "phone";
    static constexpr const char *memberIDKey = "memberID";

    JsonValue encode() const;
};

} // namespace kx
