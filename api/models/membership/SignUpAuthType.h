#pragma once

#include "api/base/RawValue.h"

namespace kx {

/// How a new member was verified.
enum class SignUpAuthType { phone, email, none };

template <> struct RawValues<SignUpAuthType> {
    static constexpr std::pair<SignUpAuthType, std::string_view> table[]
        = { { SignUpAuthType::phone, "phone" }, { SignUpAuthType::email, "email" }, { SignUpAuthType::none, "none" } };
};

} // namespace kx
