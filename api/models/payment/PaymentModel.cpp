/*
 * Builds, reads and writes one payment list entry. The constructor takes an explicit id, while
 * decode sets the id from the order ID. Encode never writes the id, so only the public fields
 * travel.
 */
#include "api/models/payment/PaymentModel.h"

#include "api/json/JsonEncoder.h"
#include "api/models/payment/PaymentReading.h"

namespace kx {

// The id argument is kept as given, independent of orderID. Receipt and due date default to absent
// in the declaration.
PaymentModel::PaymentModel(QString id, QString orderID, ServiceProductType serviceType, Decimal productPrice,
    PaymentStatus paymentStatus, PaymentMethod paymentMethod, Decimal paymentAmount, QString currency,
    QString registDate, std::optional<QString> receipt, std::optional<QString> virtDueDate)
    : orderID(std::move(orderID))
    , serviceType(serviceType)
    , productPrice(std::move(productPrice))
    , paymentStatus(paymentStatus)
    , paymentMethod(paymentMethod)
    , paymentAmount(std::move(paymentAmount))
    , currency(std::move(currency))
    , registDate(std::move(registDate))
    , receipt(std::move(receipt))
    , virtDueDate(std::move(virtDueDate))
    , m_id(std::move(id))
{ }

PaymentModel PaymentModel::decode(const JsonDecoder &decoder)
{
    using namespace paymentreading;
    auto c = decoder.container();
    PaymentModel model;
    // Unknown status or method text after NFC normalisation makes the whole entry fail to read.
    // The service type never fails and falls back to staticVPN.
    model.paymentStatus = readCase<PaymentStatus>(c, paymentStatusKey, "PaymentStatus");
    model.orderID = c.safeDecode<QString>(orderIDKey);
    model.paymentMethod = readCase<PaymentMethod>(c, paymentMethodKey, "PaymentMethod");
    model.serviceType = readServiceType(c, serviceTypeKey);
    model.paymentAmount = c.safeDecode<Decimal>(paymentAmountKey);
    // A missing currency becomes KRW. Receipt and due date stay absent when missing, and encode
    // then omits them.
    model.currency = c.safeDecodeIfPresent<QString>(currencyKey).value_or(QString::fromLatin1(defaultCurrency));
    model.registDate = c.safeDecode<QString>(registDateKey);
    model.receipt = c.safeDecodeIfPresent<QString>(receiptKey);
    model.productPrice = c.safeDecode<Decimal>(productPriceKey);
    model.virtDueDate = c.safeDecodeIfPresent<QString>(virtDueDateKey);
    // The id is copied only after orderID is read, so decoded entries are identified by their
    // order ID, and an empty order ID gives an empty id.
    model.m_id = model.orderID;
    return model;
}

JsonValue PaymentModel::encode() const
{
    JsonEncoder e;
    e.encode(orderIDKey, orderID);
    e.encode(serviceTypeKey, serviceType);
    e.encode(productPriceKey, productPrice);
    e.encode(paymentStatusKey, paymentStatus);
    e.encode(paymentMethodKey, paymentMethod);
    e.encode(paymentAmountKey, paymentAmount);
    e.encode(currencyKey, currency);
    e.encode(registDateKey, registDate);
    e.encodeIfPresent(receiptKey, receipt);
    e.encodeIfPresent(virtDueDateKey, virtDueDate);
    return std::move(e).value();
}

} // namespace kx
