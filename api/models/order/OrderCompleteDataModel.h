#pragma once

#include <QString>

namespace kx {

class JsonValue;

/// The body of the completion call: the order and the store transaction that paid it.
struct OrderCompleteDataModel {
    QString orderID;
    QString transactionID;

    static constexpr const char *orderIDKey = "ordId";
    static constexpr const char *transactionIDKey = "transactionId";

    JsonValue encode() const;
};

} // namespace kx
