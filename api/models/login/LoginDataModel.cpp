/*
 * Encodes the member ID and password into a two-member JSON object.
 */
#include "api/models/login/LoginDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue LoginDataModel::encode() const
{
    JsonEncoder e;
    e.encode(idKey, id);
    e.encode(passwordKey, password);
    return std::move(e).value();
}

} // namespace kx
