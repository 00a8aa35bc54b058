#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The answer of the order call: the order ID the service gave.
struct OrderModel {
    QString orderID;

    static constexpr const char *orderIDKey = "ordId";

    static OrderModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
