#pragma once

#include <QtGlobal>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The paging figures of a paged answer; read plainly.
struct PaginationModel {
    qint64 totalElements = 0;
    qint64 totalPages = 0;

    static constexpr const char *totalElementsKey = "totalElements";
    static constexpr const char *totalPagesKey = "totalPages";

    static PaginationModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;

    friend bool operator==(const PaginationModel &, const PaginationModel &) = default;
};

} // namespace kx
