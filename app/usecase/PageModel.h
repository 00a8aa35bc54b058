#pragma once

#include <QtGlobal>
#include <optional>

namespace kx {

/// The paging of a list screen.
struct PageModel {
    qint64 totalCount = 0;
    std::optional<qint64> totalPage;
    qint64 page = 1;

    friend bool operator==(const PageModel &, const PageModel &) = default;
};

} // namespace kx
