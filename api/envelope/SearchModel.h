#pragma once

#include "api/envelope/SearchFields.h"

namespace kx {

class JsonDecoder;
class JsonValue;

/// The search of the notice list; its fields become query items.
struct SearchModel : SearchFields {
    // A constructor rather than aggregate initialisation of the record itself: GCC 12 destroys a braced
    // aggregate argument of a co_await-ed call twice, and this record is passed straight into facade calls.
    SearchModel() = default;
    explicit SearchModel(SearchFields fields)
        : SearchFields(std::move(fields))
    { }
    SearchModel(std::optional<QString> startDate, std::optional<QString> endDate, std::optional<QString> target,
        std::optional<QString> keyword, std::optional<qint64> page, std::optional<qint64> size,
        std::optional<QString> sort)
        : SearchFields { std::move(startDate), std::move(endDate), std::move(target), std::move(keyword), page, size,
            std::move(sort) }
    { }

    static SearchModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
