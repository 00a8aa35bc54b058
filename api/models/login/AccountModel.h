/*
 * Declares the logged-in member's account with its wire keys. Four strings and four counts are
 * stored directly, and two yes/no flags are stored as bools. After decode each member holds a
 * value, with defaults filled in where the service left a key out.
 */
#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The logged-in member's account.
struct AccountModel {
    QString memberID;
    QString memberName;
    QString email;
    QString phone;
    // Set by decode only when the service sent exactly "Y".
    bool isRecieveSMS = false;
    bool isRecieveMail = false;
    // 64-bit counts; any count the service omits is left at 0.
    qint64 point = 0;
    qint64 ipTicket = 0;
    qint64 useServiceCount = 0;
    qint64 expiredServiceCount = 0;

    static constexpr const char *memberIDKey = "mberId";
    static constexpr const char *memberNameKey = "mberNm";
    static constexpr const char *emailKey = "email";
    static constexpr const char *phoneKey = "phone";
    static constexpr const char *isRecieveSMSKey = "smsRcvYn";
    static constexpr const char *isRecieveMailKey = "mailRcvYn";
    static constexpr const char *pointKey = "point";
    static constexpr const char *ipTicketKey = "ipTicket";
    static constexpr const char *useServiceCountKey = "useSvCnt";
    static constexpr const char *expiredServiceCountKey = "expSvCnt";

    static AccountModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
