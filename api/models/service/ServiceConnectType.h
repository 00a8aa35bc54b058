#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// Whether a service is in use.
enum class ServiceConnectType { connected, disconnected };

template <> struct RawValues<ServiceConnectType> {
    static constexpr std::pair<ServiceConnectType, std::string_view> table[]
        = { { ServiceConnectType::connected, "connected" }, { ServiceConnectType::disconnected, "disconnected" } };
};

} // namespace kx
