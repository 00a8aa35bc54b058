/*
 * Declares the payment list entry: public fields with their JSON keys, plus a private id that only
 * the constructor or decode can set.
 */
#pragma once

#include "api/json/Decimal.h"
#include "api/models/payment/PaymentMethod.h"
#include "api/models/payment/PaymentStatus.h"
#include "api/models/service/ServiceProductType.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// One entry of the payment list, identified by its order ID.
class PaymentModel {
public:
    // Default construction leaves the id empty and the fields at their defaults. Decode starts
    // from this value and overwrites them.
    PaymentModel() = default;
    PaymentModel(QString id, QString orderID, ServiceProductType serviceType, Decimal productPrice,
        PaymentStatus paymentStatus, PaymentMethod paymentMethod, Decimal paymentAmount, QString currency,
        QString registDate, std::optional<QString> receipt = std::nullopt,
        std::optional<QString> virtDueDate = std::nullopt);

    // Returns a reference into this object, valid only while the entry lives.
    const QString &id() const { return m_id; }

    QString orderID;
    ServiceProductType serviceType = ServiceProductType::staticVPN;
    Decimal productPrice;
    PaymentStatus paymentStatus = PaymentStatus::completed;
    PaymentMethod paymentMethod = PaymentMethod::card;
    Decimal paymentAmount;
    QString currency = QStringLiteral("KRW");
    QString registDate;
    std::optional<QString> receipt;
    std::optional<QString> virtDueDate;

    static constexpr const char *orderIDKey = "ordId";
    static constexpr const char *serviceTypeKey = "srvType";
    static constexpr const char *productPriceKey = "prdPrice";
    static constexpr const char *paymentStatusKey = "payStts";
    static constexpr const char *paymentMethodKey = "payMthd";
    static constexpr const char *paymentAmountKey = "payAmt";
    static constexpr const char *currencyKey = "currency";
    static constexpr const char *registDateKey = "regDate";
    static constexpr const char *receiptKey = "receipt";
    static constexpr const char *virtDueDateKey = "virtDueDate";

    static PaymentModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;

private:
    // Set from the constructor's first argument or, in decode, to the order ID. There is no
    // setter.
    QString m_id;
};

} // namespace kx
