#pragma once

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The search of the notice list; its fields become query items.
struct SearchModel {
    // Memberwise constructor rather than aggregate initialisation: GCC 12 destroys a braced aggregate
    // argument of a co_await-ed call twice, and this record is passed straight into facade calls.
    SearchModel() = default;
    SearchModel(std::optional<QString> startDate, std::optional<QString> endDate, std::optional<QString> target,
        std::optional<QString> keyword, std::optional<qint64> page, std::optional<qint64> size,
        std::optional<QString> sort)
        : startDate(std::move(startDate))
        , endDate(std::move(endDate))
        , target(std::move(target))
        , keyword(std::move(keyword))
        , page(page)
        , size(size)
        , sort(std::move(sort))
    { }

    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> target;
    std::optional<QString> keyword;
    std::optional<qint64> page;
    std::optional<qint64> size;
    std::optional<QString> sort;

    static SearchModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
