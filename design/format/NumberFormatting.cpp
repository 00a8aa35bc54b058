/*
 * Formats money amounts by rounding their decimal text digit by digit, so an amount is never
 * turned into floating point. roundDecimal splits and rounds the text, grouped puts a comma before
 * every third digit from the right, and formatPrice picks the symbol, fraction digits and layout
 * by currency before joining sign, symbol and number. Won amounts get no fraction and a trailing
 * symbol; other currencies get a leading symbol. Plain integers go through the locale's own
 * grouping instead.
 */
#include "design/format/NumberFormatting.h"

#include <QLocale>
#include <QRegularExpression>

namespace kx::design {

namespace {

// The sign is kept apart from the digits so that an amount rounding to zero can drop it.
struct Rounded {
    bool negative = false;
    QString integer; // digits, no leading zeros except "0"
    QString fraction; // exactly the requested number of digits
};

/// Rounds a decimal text half to even (the number formatter's default) to `digits`
/// fraction digits. Nothing when the text is not a plain decimal number.
std::optional<Rounded> roundDecimal(const QString &text, int digits)
{
    // Optional sign, integer digits, then an optional dot with fraction digits. Either digit run
    // may be empty, so "5." and ".5" pass while "." is rejected just below; exponents and
    // separators never match.
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const auto match = decimal.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString integer = match.captured(2);
    QString fraction = match.captured(3);
    if (integer.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    // Pads or cuts the fraction to the target: "1.5" at 2 digits keeps "50" and drops nothing.
    QString kept = fraction.left(digits).leftJustified(digits, QLatin1Char('0'));
    const QString dropped = fraction.mid(digits);
    // Integer and kept fraction form one digit string, so a carry can run from the fraction into
    // the integer.
    QString all = (integer.isEmpty() ? QStringLiteral("0") : integer) + kept;

    bool roundUp = false;
    if (!dropped.isEmpty() && dropped[0] > QLatin1Char('5'))
        roundUp = true;
    else if (!dropped.isEmpty() && dropped[0] == QLatin1Char('5')) {
        // With 0 digits, "2.5" stays 2 because 2 is even, "3.5" becomes 4, and "2.51" becomes 3
        // because a digit beyond the 5 is nonzero.
        const bool beyondHalf = dropped.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        const bool lastOdd = (all.back().digitValue() % 2) == 1;
        roundUp = beyondHalf || lastOdd;
    }
    // Example: "9.99" at 1 digit gives all "99" with dropped "9". Both nines become zeros, i falls
    // below 0, and "100" splits into integer "10" and fraction "0".
    if (roundUp) {
        int i = int(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[i] == QLatin1Char('9')) {
                all[i] = QLatin1Char('0');
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend(QLatin1Char('1'));
    }

    Rounded result;
    result.fraction = all.right(digits);
    result.integer = all.left(all.size() - digits);
    while (result.integer.size() > 1 && result.integer.front() == QLatin1Char('0'))
        result.integer.remove(0, 1);
    if (result.integer.isEmpty())
        result.integer = QStringLiteral("0");
    // "-0.4" at 0 digits rounds to "0" and so gets no minus sign.
    const bool zero = !(result.integer + result.fraction).contains(QRegularExpression(QStringLiteral("[1-9]")));
    result.negative = match.captured(1) == QLatin1String("-") && !zero;
    return result;
}

// Always a comma, whatever the locale: "1234567" gives "1,234,567".
QString grouped(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

struct Currency {
    const char *code;
    const char *symbol;
    int digits;
};

/// The US-English symbols and fraction digits of the currencies a price may come in;
/// any other code is written as the code itself with two fraction digits.
constexpr Currency usCurrencies[] = {
    {"USD", "$", 2}, {"EUR", "€", 2}, {"GBP", "£", 2}, {"JPY", "¥", 0}, {"CNY", "CN¥", 2},
};

} // namespace

QString NumberFormatting::formatPrice(const QString &amount, const std::optional<QString> &code, CurrencyStyle style)
{
    // An absent code means won.
    const QString currency = code.value_or(QStringLiteral("KRW"));
    if (currency == QLatin1String("KRW")) {
        const auto rounded = roundDecimal(amount, 0);
        if (!rounded)
            return amount;
        const QString symbol = style == CurrencyStyle::text ? QStringLiteral("원") : QStringLiteral("₩");
        return (rounded->negative ? QStringLiteral("-") : QString()) + grouped(rounded->integer) + QLatin1Char(' ')
            + symbol;
    }

    // An unknown code is written as the code followed by a no-break space, with 2 digits. The loop
    // replaces both values for a listed code.
    QString symbol = currency + QChar(0x00A0);
    int digits = 2;
    for (const Currency &known : usCurrencies) {
        if (currency == QLatin1String(known.code)) {
            symbol = QString::fromUtf8(known.symbol);
            digits = known.digits;
        }
    }
    // The currency's digits decide the rounding: JPY "1234.5" keeps 1234 because 4 is even, giving
    // "¥1,234".
    const auto rounded = roundDecimal(amount, digits);
    if (!rounded)
        return amount;
    QString number = grouped(rounded->integer);
    if (digits > 0)
        number += QLatin1Char('.') + rounded->fraction;
    // The minus goes before the symbol, as in "-$3.50".
    return (rounded->negative ? QStringLiteral("-") : QString()) + symbol + number;
}

QString NumberFormatting::formatPriceText(const QString &amount, const QString &code)
{
    return formatPrice(amount, code, CurrencyStyle::text);
}

QString NumberFormatting::formatPriceKRWSymbol(const QString &amount, const QString &code)
{
    return formatPrice(amount, code, CurrencyStyle::symbol);
}

QString NumberFormatting::withThousandSeparator(qint64 value)
{
    // Falls back to plain digits if the locale yields an empty text.
    const QString text = QLocale().toString(value);
    return text.isEmpty() ? QString::number(value) : text;
}

} // namespace kx::design
