#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// How a payment was made; the raw values are the Korean names the service uses.
enum class PaymentMethod {
    point,
    card,
    kakaoPay,
    naverPay,
    samsungPay,
    tossPay,
    payco,
    virtualAccount,
    account,
    phone,
    billing,
    ios
};

template <> struct RawValues<PaymentMethod> {
    static constexpr std::pair<PaymentMethod, std::string_view> table[] = { { PaymentMethod::point, "포인트결제" },
        { PaymentMethod::card, "카드" }, { PaymentMethod::kakaoPay, "카카오페이" },
        { PaymentMethod::naverPay, "네이버페이" }, { PaymentMethod::samsungPay, "삼성페이" },
        { PaymentMethod::tossPay, "토스페이" }, { PaymentMethod::payco, "페이코" },
        { PaymentMethod::virtualAccount, "가상계좌" }, { PaymentMethod::account, "계좌이체" },
        { PaymentMethod::phone, "휴대폰" }, { PaymentMethod::billing, "정기결제" }, { PaymentMethod::ios, "iOS결제" } };
};

} // namespace kx
