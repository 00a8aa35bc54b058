#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// The client platform: the "X-Platform" header, the version call's last path segment, `os` members.
enum class OSPlatform { iOS, macOS };

template <> struct RawValues<OSPlatform> {
    static constexpr std::pair<OSPlatform, std::string_view> table[]
        = { { OSPlatform::iOS, "ios" }, { OSPlatform::macOS, "mac" } };
};

} // namespace kx
