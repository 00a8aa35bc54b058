/*
 * Maps the seven optional notice-search fields to and from JSON. decode reads each key with
 * decodeIfPresent, so an absent key leaves its field empty. encode writes a key only for a field
 * that holds a value.
 */
#include "api/envelope/SearchModel.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

SearchModel SearchModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    SearchModel model;
    model.startDate = c.decodeIfPresent<QString>("startDate");
    model.endDate = c.decodeIfPresent<QString>("endDate");
    model.target = c.decodeIfPresent<QString>("target");
    model.keyword = c.decodeIfPresent<QString>("keyword");
    // page and size are read as 64-bit integers; the other five fields are strings.
    model.page = c.decodeIfPresent<qint64>("page");
    model.size = c.decodeIfPresent<qint64>("size");
    model.sort = c.decodeIfPresent<QString>("sort");
    return model;
}

JsonValue SearchModel::encode() const
{
    JsonEncoder e;
    e.encodeIfPresent("startDate", startDate);
    e.encodeIfPresent("endDate", endDate);
    e.encodeIfPresent("target", target);
    e.encodeIfPresent("keyword", keyword);
    e.encodeIfPresent("page", page);
    e.encodeIfPresent("size", size);
    e.encodeIfPresent("sort", sort);
    return std::move(e).value();
}

} // namespace kx
