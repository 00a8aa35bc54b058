#pragma once

// Reading rules shared by the payment records.

#include "api/base/APIClientError.h"
#include "api/json/JsonDecoder.h"
#include "api/models/service/ServiceProductType.h"

#include <QString>

namespace kx::paymentreading {

/// Looks a text up among an enumeration's raw values as Unicode text: letter case counts,
/// canonically equivalent forms (composed or decomposed Hangul) count as equal.
template <RawValueEnum E> std::optional<E> fromCanonicalText(const QString &text)
{
    return fromRawValue<E>(text.normalized(QString::NormalizationForm_C));
}

/// A required text that must be one of the enumeration's raw values; any other text fails
/// with "<TypeName> 캐스팅 실패" for that key.
template <RawValueEnum E> E readCase(const JsonKeyedDecoder &c, const char *key, const char *typeName)
{
    auto value = fromCanonicalText<E>(c.safeDecode<QString>(key));
    if (!value)
        throw APIClientError::decodingFailed(
            QString::fromUtf8(key), QString::fromUtf8(typeName) + QStringLiteral(" 캐스팅 실패"));
    return *value;
}

/// The product kind of a payment: "dynamic" and "ticket" name their kinds, any other text is static.
inline ServiceProductType readServiceType(const JsonKeyedDecoder &c, const char *key)
{
    const QString text = c.safeDecode<QString>(key);
    if (text == QLatin1String("dynamic"))
        return ServiceProductType::dynamicVPN;
    if (text == QLatin1String("ticket"))
        return ServiceProductType::ticket;
    return ServiceProductType::staticVPN;
}

inline constexpr const char *defaultCurrency = "KRW";

} // namespace kx::paymentreading
