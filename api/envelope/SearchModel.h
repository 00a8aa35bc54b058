#pragma once

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The search of the notice list; its fields become query items.
struct SearchModel {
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
