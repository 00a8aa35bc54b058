#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// The prefix put between "https://" and the service's API host when the base URL is composed.
enum class APIEnvironment { stage, dev };

template <> struct RawValues<APIEnvironment> {
    static constexpr std::pair<APIEnvironment, std::string_view> table[]
        = { { APIEnvironment::stage, "" }, { APIEnvironment::dev, "dev." } };
};

} // namespace kx
