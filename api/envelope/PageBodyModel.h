#pragma once

#include "api/envelope/PaginationModel.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

#include <vector>

namespace kx {

/// The paged envelope {"status": Bool, "data": [T], "pagination": {...}}.
/// A missing or null "data" is an empty page; "pagination" is required.
template <typename T> struct PageBodyModel {
    bool status = false;
    std::vector<T> data;
    PaginationModel pagination;

    static constexpr const char *statusKey = "status";
    static constexpr const char *dataKey = "data";
    static constexpr const char *paginationKey = "pagination";

    static PageBodyModel decode(const JsonDecoder &decoder)
    {
        auto c = decoder.container();
        PageBodyModel model;
        model.status = c.safeDecode<bool>(statusKey);
        model.data = c.safeDecodeIfPresent<std::vector<T>>(dataKey).value_or(std::vector<T> {});
        model.pagination = c.safeDecode<PaginationModel>(paginationKey);
        return model;
    }

    JsonValue encode() const
    {
        JsonEncoder e;
        e.encode(statusKey, status);
        e.encode(dataKey, data);
        e.encode(paginationKey, pagination);
        return std::move(e).value();
    }
};

} // namespace kx
