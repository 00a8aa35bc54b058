/*
 * Wraps a payload of type T with a status flag. decode reads "status" and then "data" from one
 * keyed container using safeDecode, and encode writes both back under the same keys.
 */
#pragma once

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"

namespace kx {

/// The standard envelope {"status": Bool, "data": T}; both members read safely.
template <typename T> struct BodyModel {
    bool status = false;
    // Value-initialised, so a default envelope holds a zeroed or empty payload.
    T data {};

    static constexpr const char *statusKey = "status";
    static constexpr const char *dataKey = "data";

    static BodyModel decode(const JsonDecoder &decoder)
    {
        auto c = decoder.container();
        BodyModel model;
        model.status = c.safeDecode<bool>(statusKey);
        model.data = c.safeDecode<T>(dataKey);
        return model;
    }

    JsonValue encode() const
    {
        JsonEncoder e;
        e.encode(statusKey, status);
        e.encode(dataKey, data);
        return std::move(e).value();
    }
};

} // namespace kx
