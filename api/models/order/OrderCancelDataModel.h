/*
 * Holds the cancellation request body: the order ID, the cancel reason stored as its raw value
 * text, and an optional message.
 */
#pragma once

#include "api/models/order/OrderCancelErrorCode.h"

#include <QString>
#include <optional>

namespace kx {

class JsonValue;

/// The body of the cancellation call.
struct OrderCancelDataModel {
    OrderCancelDataModel() = default;
    // Stores the enumeration's raw value text instead of the enum. The message is always present
    // after this constructor, even when empty, so encode then writes the key.
    OrderCancelDataModel(QString orderID, OrderCancelErrorCode errorCode, QString errorMessage)
        : orderID(std::move(orderID))
        , errorCode(rawValue(errorCode))
        , errorMessage(std::move(errorMessage))
    { }

    QString orderID;
    QString errorCode;
    std::optional<QString> errorMessage;

    static constexpr const char *orderIDKey = "ordId";
    static constexpr const char *errorCodeKey = "errorCode";
    static constexpr const char *errorMessageKey = "errorMessage";

    JsonValue encode() const;
};

} // namespace kx
