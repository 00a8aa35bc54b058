/*
 * Declares the payment detail record with its JSON keys. The member defaults for quantities,
 * point, amount and currency equal the fallbacks decode uses when those keys are missing.
 */
#pragma once

#include "api/json/Decimal.h"
#include "api/models/payment/PaymentCancelModel.h"
#include "api/models/payment/PaymentMethod.h"
#include "api/models/payment/PaymentStatus.h"
#include "api/models/payment/VirtualAccountInfoModel.h"
#include "api/models/service/ServiceProductType.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The detail of one payment. The cancel and virtual-account parts stand at the same level
/// as the detail's own members and are absent unless they read whole.
struct PaymentDetailModel {
    // This default holds only for a default-built value, because decode always overwrites it from
    // a required key.
    PaymentStatus paymentStatus = PaymentStatus::completed;
    QString orderID;
    Decimal orderAmount;
    qint64 orderQuantity = 0;
    qint64 staticQuantity = 0;
    qint64 dynamicQuantity = 0;
    Decimal productPrice;
    // Same text as paymentreading::defaultCurrency, which decode falls back to.
    QString currency = QStringLiteral("KRW");
    // Decode maps any text other than "dynamic" or "ticket" to staticVPN, so this is also what an
    // unknown kind reads as.
    ServiceProductType serviceType = ServiceProductType::staticVPN;
    qint64 paymentPoint = 0;
    Decimal paymentAmount;
    QString paymentDate;
    PaymentMethod paymentMethod = PaymentMethod::card;
    std::optional<QString> receipt;
    // Empty when the part's keys are absent or any read of them throws. Encode never writes either
    // part.
    std::optional<PaymentCancelModel> cancelInfo;
    std::optional<VirtualAccountInfoModel> virtualAccountInfo;

    static constexpr const char *paymentStatusKey = "payStts";
    static constexpr const char *orderIDKey = "ordId";
    static constexpr const char *orderAmountKey = "ordAmt";
    static constexpr const char *orderQuantityKey = "ordQuan";
    static constexpr const char *staticQuantityKey = "sttcQuan";
    static constexpr const char *dynamicQuantityKey = "dynmQuan";
    static constexpr const char *productPriceKey = "prdPrice";
    static constexpr const char *currencyKey = "currency";
    static constexpr const char *serviceTypeKey = "srvType";
    static constexpr const char *paymentPointKey = "payPoint";
    static constexpr const char *paymentAmountKey = "payAmt";
    static constexpr const char *paymentDateKey = "payDate";
    static constexpr const char *paymentMethodKey = "payMthd";
    static constexpr const char *receiptKey = "receipt";

    static PaymentDetailModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
