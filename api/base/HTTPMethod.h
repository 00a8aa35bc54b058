#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// The method of an endpoint; sent upper-cased.
enum class HTTPMethod { get, post, put, delete_ };

template <> struct RawValues<HTTPMethod> {
    static constexpr std::pair<HTTPMethod, std::string_view> table[] = { { HTTPMethod::get, "get" },
        { HTTPMethod::post, "post" }, { HTTPMethod::put, "put" }, { HTTPMethod::delete_, "delete" } };
};

} // namespace kx
