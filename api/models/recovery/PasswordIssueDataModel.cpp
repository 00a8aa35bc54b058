#include "api/models/recovery/PasswordIssueDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

// Name and ID are always written; email and phone only when set, so an unset contact is left out
// of the body entirely.
JsonValue PasswordIssueDataModel::encode() const
{
    JsonEncoder e;
    e.encode(memberNameKey, memberName);
    e.encode(memberIDKey, memberID);
    e.encodeIfPresent(emailKey, email);
    e.encodeIfPresent(phoneKey, phone);
    return std::move(e).value();
}

} // namespace kx
