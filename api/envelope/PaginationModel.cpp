/*
 * Reads and writes the two paging counts as 64-bit integers under their keys. decode uses plain
 * decode for both counts rather than safeDecode, and encode writes them under the same keys.
 */
#include "api/envelope/PaginationModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

PaginationModel PaginationModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    PaginationModel model;
    model.totalElements = c.decode<qint64>(totalElementsKey);
    model.totalPages = c.decode<qint64>(totalPagesKey);
    return model;
}

JsonValue PaginationModel::encode() const
{
    JsonEncoder e;
    e.encode(totalElementsKey, totalElements);
    e.encode(totalPagesKey, totalPages);
    return std::move(e).value();
}

} // namespace kx
