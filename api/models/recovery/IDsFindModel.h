#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// One member ID found by a find-IDs request; read plainly.
struct IDsFindModel {
    QString memberID;

    static constexpr const char *memberIDKey = "mberId";

    static IDsFindModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
