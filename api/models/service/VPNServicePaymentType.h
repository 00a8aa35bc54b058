#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// How a service is paid: once, or by recurring billing.
enum class VPNServicePaymentType { normal, billing };

template <> struct RawValues<VPNServicePaymentType> {
    static constexpr std::pair<VPNServicePaymentType, std::string_view> table[]
        = { { VPNServicePaymentType::normal, "normal" }, { VPNServicePaymentType::billing, "billing" } };
};

} // namespace kx
