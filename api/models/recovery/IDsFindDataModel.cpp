/*
 * Writes the find-IDs search as JSON, with all four keys including page and size always written.
 */
#include "api/models/recovery/IDsFindDataModel.h"

#include "api/json/JsonEncoder.h"

namespace kx {

JsonValue IDsFindDataModel::encode() const
{
    JsonEncoder e;
    e.encode(memberNameKey, memberName);
    e.encode(contactKey, contact);
    e.encode(pageKey, page);
    e.encode(sizeKey, size);
    return std::move(e).value();
}

} // namespace kx
