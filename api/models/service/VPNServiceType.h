#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// A service's kind: static-IP or dynamic-IP product.
enum class VPNServiceType { staticVPN, dynamicVPN };

template <> struct RawValues<VPNServiceType> {
    static constexpr std::pair<VPNServiceType, std::string_view> table[]
        = { { VPNServiceType::staticVPN, "static" }, { VPNServiceType::dynamicVPN, "dynamic" } };
};

} // namespace kx
