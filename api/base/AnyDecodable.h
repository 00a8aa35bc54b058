#pragma once

namespace kx {

class JsonDecoder;

/// Accepts any JSON value (null and any nesting included) and keeps nothing:
/// the answer type of a call whose body must be JSON but is thrown away.
struct AnyDecodable {
    static constexpr bool acceptsNull = true;
    static AnyDecodable decode(const JsonDecoder &) { return {}; }
};

} // namespace kx
