#pragma once

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// A code and a message, both optional and read plainly.
struct ErrorModel {
    std::optional<QString> code;
    std::optional<QString> message;

    static constexpr const char *codeKey = "code";
    static constexpr const char *messageKey = "message";

    static ErrorModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
