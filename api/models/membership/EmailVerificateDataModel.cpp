/*
 * Writes the e-mail and member ID into a two-member object; both are always present.
 */
#include "api/models/membership/EmailVerificateDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue EmailVerificateDataModel::encode() const
{
    JsonEncoder e;
    e.encode(emailKey, email);
    e.encode(memberIDKey, memberID);
    return std::move(e).value();
}

} // namespace kx
