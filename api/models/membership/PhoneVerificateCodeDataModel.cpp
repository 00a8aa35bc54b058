/*
 * Writes the phone number and code into a two-member JSON object, phone first.
 */
#include "api/models/membership/PhoneVerificateCodeDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue PhoneVerificateCodeDataModel::encode() const
{
    JsonEncoder e;
    e.encode(phoneKey, phone);
    e.encode(codeKey, code);
    return std::move(e).value();
}

} // namespace kx
