/*
 * Writes the phone number and member ID into a two-member object; both are always present.
 */
#include "api/models/membership/PhoneVerificateDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue PhoneVerificateDataModel::encode() const
{
    JsonEncoder e;
    e.encode(phoneKey, phone);
    e.encode(memberIDKey, memberID);
    return std::move(e).value();
}

} // namespace kx
