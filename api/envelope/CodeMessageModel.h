#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The service's code and message: the data of its error envelope, and the
/// answer of the VPN session calls.
struct CodeMessageModel {
    QString code;
    QString message;

    static constexpr const char *codeKey = "code";
    static constexpr const char *messageKey = "message";

    static CodeMessageModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;

    friend bool operator==(const CodeMessageModel &, const CodeMessageModel &) = default;
};

} // namespace kx
