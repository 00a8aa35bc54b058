/*
 * Writes the find-ID body: always the name, then each of email, phone and contact only when
 * present.
 */
#include "api/models/recovery/IDFindDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue IDFindDataModel::encode() const
{
    JsonEncoder e;
    e.encode(memberNameKey, memberName);
    e.encodeIfPresent(emailKey, email);
    e.encodeIfPresent(phoneKey, phone);
    e.encodeIfPresent(contactKey, contact);
    return std::move(e).value();
}

} // namespace kx
