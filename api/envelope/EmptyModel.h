#pragma once

#include "api/json/JsonValue.h"

namespace kx {

class JsonDecoder;

/// An answer whose body is not read; the client does not even parse it.
struct EmptyModel {
    static constexpr bool acceptsNull = true;
    static EmptyModel decode(const JsonDecoder &) { return {}; }
    JsonValue encode() const { return JsonValue::object(); }
};

} // namespace kx
