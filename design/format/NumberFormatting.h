#pragma once

#include "design/format/CurrencyStyle.h"

#include <QString>

#include <optional>

namespace kx::design {

/// Money amounts and grouped integers as text. Amounts are exact decimals given as
/// their decimal text ("15000", "-3000.5"), never floating point.
class NumberFormatting {
public:
    /// The amount in the currency `code` (absent: "KRW"). Won amounts are written
    /// "#,##0 ¤" in Korean style with no fraction digits, with "원" as the symbol for
    /// `CurrencyStyle::text`; other currencies in US style. A text that is not a
    /// decimal number comes back unchanged.
    static QString formatPrice(const QString &amount, const std::optional<QString> &code, CurrencyStyle style);
    static QString formatPriceText(const QString &amount, const QString &code);
    static QString formatPriceKRWSymbol(const QString &amount, const QString &code);

    /// The number with the grouping separators of the user's locale.
    static QString withThousandSeparator(qint64 value);
};

} // namespace kx::design
