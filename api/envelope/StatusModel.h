#pragma once

namespace kx {

class JsonDecoder;
class JsonValue;

/// The bare yes/no answer {"status": Bool}; read plainly, so a bad answer is a
/// plain decoding error and never falls back to the error envelope.
struct StatusModel {
    bool status = false;

    static constexpr const char *statusKey = "status";

    static StatusModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
