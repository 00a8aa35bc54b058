#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// The version segment of every versioned path: "/api/" + raw value + the endpoint's path.
enum class APIVersion { v1, v2 };

template <> struct RawValues<APIVersion> {
    static constexpr std::pair<APIVersion, std::string_view> table[]
        = { { APIVersion::v1, "v1" }, { APIVersion::v2, "v2" } };
};

} // namespace kx
