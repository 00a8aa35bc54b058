/*
 * Reads and writes the detail of one payment. Status and method go through the shared payment
 * reading rules, which reject unknown text. The cancel and virtual-account parts are decoded from
 * the same decoder as the detail, so their keys sit beside the detail's own keys. Encode writes
 * only the detail's own fields and leaves both parts out.
 */
#include "api/models/payment/PaymentDetailModel.h"

#include "api/json/JsonEncoder.h"
#include "api/models/payment/PaymentReading.h"

namespace kx {

namespace {

/// Reads an optional part of the detail from the detail's own object.
template <typename Part> std::optional<Part> readPart(const JsonDecoder &decoder)
{
    // Any std::exception thrown by the part's decode, such as from a key that does not read, turns
    // into an empty optional.
    try {
        return Part::decode(decoder);
    } catch (const std::exception &) {
        // A part that does not read whole is simply not there; the detail itself still reads.
        return std::nullopt;
    }
}

} // namespace

PaymentDetailModel PaymentDetailModel::decode(const JsonDecoder &decoder)
{
    using namespace paymentreading;
    auto c = decoder.container();
    PaymentDetailModel model;
    // Status and method must match a raw value after NFC normalisation. Otherwise decoding the
    // whole detail throws a decoding error that names the key.
    model.paymentStatus = readCase<PaymentStatus>(c, paymentStatusKey, "PaymentStatus");
    model.orderID = c.safeDecode<QString>(orderIDKey);
    model.paymentMethod = readCase<PaymentMethod>(c, paymentMethodKey, "PaymentMethod");
    model.serviceType = readServiceType(c, serviceTypeKey);
    model.orderAmount = c.safeDecode<Decimal>(orderAmountKey);
    model.orderQuantity = c.safeDecode<qint64>(orderQuantityKey);
    model.staticQuantity = c.safeDecodeIfPresent<qint64>(staticQuantityKey).value_or(0);
    model.dynamicQuantity = c.safeDecodeIfPresent<qint64>(dynamicQuantityKey).value_or(0);
    model.productPrice = c.safeDecode<Decimal>(productPriceKey);
    // Missing quantities, point and amount read as zero, and a missing currency reads as KRW,
    // matching the member defaults.
    model.currency = c.safeDecodeIfPresent<QString>(currencyKey).value_or(QString::fromLatin1(defaultCurrency));
    model.paymentPoint = c.safeDecodeIfPresent<qint64>(paymentPointKey).value_or(0);
    model.paymentAmount = c.safeDecodeIfPresent<Decimal>(paymentAmountKey).value_or(Decimal(0));
    model.paymentDate = c.safeDecodeIfPresent<QString>(paymentDateKey).value_or(QString());
    model.receipt = c.safeDecodeIfPresent<QString>(receiptKey);
    // Parts are read from the detail's own object, not from a nested key. For example, an object
    // holding cnlAmt and cnlDate gets cancelInfo, while one lacking cnlAmt gets none.
    model.cancelInfo = readPart<PaymentCancelModel>(decoder);
    model.virtualAccountInfo = readPart<VirtualAccountInfoModel>(decoder);
    return model;
}

JsonValue PaymentDetailModel::encode() const
{
    JsonEncoder e;
    // The receipt is the only key written conditionally. cancelInfo and virtualAccountInfo are
    // never written.
    e.encode(paymentStatusKey, paymentStatus);
    e.encode(orderIDKey, orderID);
    e.encode(orderAmountKey, orderAmount);
    e.encode(orderQuantityKey, orderQuantity);
    e.encode(staticQuantityKey, staticQuantity);
    e.encode(dynamicQuantityKey, dynamicQuantity);
    e.encode(productPriceKey, productPrice);
    e.encode(currencyKey, currency);
    e.encode(serviceTypeKey, serviceType);
    e.encode(paymentPointKey, paymentPoint);
    e.encode(paymentAmountKey, paymentAmount);
    e.encode(paymentDateKey, paymentDate);
    e.encode(paymentMethodKey, paymentMethod);
    e.encodeIfPresent(receiptKey, receipt);
    return std::move(e).value();
}

} // namespace kx
