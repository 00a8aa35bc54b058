/*
 * Declares the cancellation record and its JSON keys. The amount is an exact decimal, and the date
 * stays as the service's text.
 */
#pragma once

#include "api/json/Decimal.h"

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The cancellation of a payment.
struct PaymentCancelModel {
    qint64 point = 0;
    Decimal amount;
    QString date;

    static constexpr const char *pointKey = "cnlPoint";
    static constexpr const char *amountKey = "cnlAmt";
    static constexpr const char *dateKey = "cnlDate";

    static PaymentCancelModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
