/*
 * Writes the e-mail and code into a two-member JSON object, e-mail first.
 */
#include "api/models/membership/EmailVerificateCodeDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue EmailVerificateCodeDataModel::encode() const
{
    JsonEncoder e;
    e.encode(emailKey, email);
    e.encode(codeKey, code);
    return std::move(e).value();
}

} // namespace kx
