#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// The product kind of the product query.
enum class ServiceProductType { staticVPN, dynamicVPN, ticket };

template <> struct RawValues<ServiceProductType> {
    static constexpr std::pair<ServiceProductType, std::string_view> table[]
        = { { ServiceProductType::staticVPN, "static" }, { ServiceProductType::dynamicVPN, "dynamic" },
              { ServiceProductType::ticket, "ticket" } };
};

} // namespace kx
