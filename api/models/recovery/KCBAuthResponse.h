#pragma once

#include "api/models/recovery/KCBAuthResultModel.h"

namespace kx {

/// The envelope of an identity-verification result; both members required and read plainly.
struct KCBAuthResponse {
    bool success = false;
    KCBAuthResultModel data;

    static constexpr const char *successKey = "success";
    static constexpr const char *dataKey = "data";

    static KCBAuthResponse decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
