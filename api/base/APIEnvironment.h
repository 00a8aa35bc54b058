#pragma once

#include "api/base/RawValue.h"
#include "platform/build/ServiceAddress.h"

namespace kx {

/// The prefix put between "https://" and the service's API host when the base URL is composed.
enum class APIEnvironment { stage, dev };

template <> struct RawValues<APIEnvironment> {
    static constexpr std::pair<APIEnvironment, std::string_view> table[]
        = { { APIEnvironment::stage, "" }, { APIEnvironment::dev, "dev." } };
};

/// The web API's base URL in `environment`, for the service's web host the build names.
inline QString apiBaseURL(APIEnvironment environment)
{
    return apiBaseURL(rawValue(environment));
}

} // namespace kx
