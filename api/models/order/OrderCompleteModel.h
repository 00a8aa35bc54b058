#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The answer of the completion call. Its transaction key ends in an upper-case D, unlike the request's.
struct OrderCompleteModel {
    qint64 payNo = -1;
    QString transactionID;

    static constexpr const char *payNoKey = "payNo";
    static constexpr const char *transactionIDKey = "transactionID";

    static OrderCompleteModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
