/*
 * Maps each payment state to the text the service sends. readCase compares incoming text against
 * these after NFC normalisation, so any other text fails decoding.
 */
#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// The state of a payment.
enum class PaymentStatus { completed, waiting, expired, allCanceled, partialCanceld };

template <> struct RawValues<PaymentStatus> {
    static constexpr std::pair<PaymentStatus, std::string_view> table[] = { { PaymentStatus::completed, "completed" },
        { PaymentStatus::waiting, "waiting" }, { PaymentStatus::expired, "expired" },
        { PaymentStatus::allCanceled, "all_canceled" }, { PaymentStatus::partialCanceld, "partial_canceled" } };
};

} // namespace kx
