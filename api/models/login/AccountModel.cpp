/*
 * Converts the member account between JSON and AccountModel. Only the member ID is read with
 * safeDecode. Every other member is optional and falls back to a default: an empty string, false,
 * or 0. encode always writes all ten members, so a decoded account comes out with every key
 * present.
 */
#include "api/models/login/AccountModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"
#include "api/models/YesNoFlag.h"

namespace kx {

AccountModel AccountModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    AccountModel model;
    model.memberID = c.safeDecode<QString>(memberIDKey);
    // A missing name, e-mail or phone becomes an empty string, so absence and an empty value
    // cannot be told apart afterwards.
    model.memberName = c.safeDecodeIfPresent<QString>(memberNameKey).value_or(QString());
    model.email = c.safeDecodeIfPresent<QString>(emailKey).value_or(QString());
    model.phone = c.safeDecodeIfPresent<QString>(phoneKey).value_or(QString());
    // The flags arrive as text: "Y" gives true, while "N", "y" or a missing key give false.
    model.isRecieveSMS = isYesFlag(c.safeDecodeIfPresent<QString>(isRecieveSMSKey));
    model.isRecieveMail = isYesFlag(c.safeDecodeIfPresent<QString>(isRecieveMailKey));
    // A missing count becomes 0.
    model.point = c.safeDecodeIfPresent<qint64>(pointKey).value_or(0);
    model.ipTicket = c.safeDecodeIfPresent<qint64>(ipTicketKey).value_or(0);
    model.useServiceCount = c.safeDecodeIfPresent<qint64>(useServiceCountKey).value_or(0);
    model.expiredServiceCount = c.safeDecodeIfPresent<qint64>(expiredServiceCountKey).value_or(0);
    return model;
}

JsonValue AccountModel::encode() const
{
    JsonEncoder e;
    e.encode(memberIDKey, memberID);
    e.encode(memberNameKey, memberName);
    e.encode(emailKey, email);
    e.encode(phoneKey, phone);
    // The flags are written as JSON booleans, not as the "Y"/"N" text that decode reads, so
    // encoded output does not match the form the service sends.
    e.encode(isRecieveSMSKey, isRecieveSMS);
    e.encode(isRecieveMailKey, isRecieveMail);
    e.encode(pointKey, point);
    e.encode(ipTicketKey, ipTicket);
    e.encode(useServiceCountKey, useServiceCount);
    e.encode(expiredServiceCountKey, expiredServiceCount);
    return std::move(e).value();
}

} // namespace kx
