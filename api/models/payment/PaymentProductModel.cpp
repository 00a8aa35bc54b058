/*
 * Reads and writes one product of a payment. Decode starts from a default value, so each read
 * entry gets a fresh random id that encode never writes.
 */
#include "api/models/payment/PaymentProductModel.h"

#include "api/json/JsonEncoder.h"
#include "api/models/payment/PaymentReading.h"

namespace kx {

PaymentProductModel PaymentProductModel::decode(const JsonDecoder &decoder)
{
    using namespace paymentreading;
    auto c = decoder.container();
    PaymentProductModel model;
    // Sub-ID, price and count are read with safeDecode and no fallback. The service type maps
    // unknown text to staticVPN.
    model.subID = c.safeDecode<QString>(subIDKey);
    model.productPrice = c.safeDecode<Decimal>(productPriceKey);
    model.productCount = c.safeDecode<qint64>(productCountKey);
    model.serviceType = readServiceType(c, serviceTypeKey);
    // A missing discount reads as zero and a missing currency as KRW. Encode always writes both.
    model.discountPrice = c.safeDecodeIfPresent<Decimal>(discountPriceKey).value_or(Decimal(0));
    model.currency = c.safeDecodeIfPresent<QString>(currencyKey).value_or(QString::fromLatin1(defaultCurrency));
    return model;
}

JsonValue PaymentProductModel::encode() const
{
    JsonEncoder e;
    e.encode(subIDKey, subID);
    e.encode(serviceTypeKey, serviceType);
    e.encode(productPriceKey, productPrice);
    e.encode(productCountKey, productCount);
    e.encode(discountPriceKey, discountPrice);
    e.encode(currencyKey, currency);
    return std::move(e).value();
}

} // namespace kx
