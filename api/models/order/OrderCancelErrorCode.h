#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// Why an order's purchase was cancelled.
enum class OrderCancelErrorCode { userCancel };

template <> struct RawValues<OrderCancelErrorCode> {
    static constexpr std::pair<OrderCancelErrorCode, std::string_view> table[]
        = { { OrderCancelErrorCode::userCancel, "USER_CANCELLED" } };
};

} // namespace kx
