#pragma once

#include <QString>
#include <optional>

namespace kx {

/// The fields of the notice search, named at the call site where seven optionals in a row
/// read alike.
struct SearchFields {
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> target;
    std::optional<QString> keyword;
    std::optional<qint64> page;
    std::optional<qint64> size;
    std::optional<QString> sort;
};

} // namespace kx
