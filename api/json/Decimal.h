#pragma once

// An exact base-10 number for prices and amounts.
//
// Holds a digit string and a power of ten, so 12345678901234567.89 stays
// exactly that; the scale of the text it came from is kept ("1.50" is written
// back as "1.50") while comparison is by value (1.50 == 1.5).
//
//   auto price = Decimal::fromString("12900.00");   // std::nullopt when not a number
//   QString shown = price->toQString();

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

class Decimal {
public:
    /// The largest power of ten a Decimal carries either way; beyond it a text is refused.
    static constexpr int maxExponent = 1024;

    Decimal() = default;
    Decimal(std::int64_t value);

    /// Reads a JSON number or a plain decimal text ("-12.5", "3", "1.5e3").
    static std::optional<Decimal> fromString(std::string_view text);

    /// The number in plain decimal notation (no exponent), with the kept scale.
    std::string toString() const;
    QString toQString() const { return QString::fromStdString(toString()); }

    bool isZero() const { return m_digits == "0"; }
    bool isNegative() const { return m_negative; }
    /// The value when it is a whole number within 64 bits.
    std::optional<std::int64_t> toInt64() const;
    /// Nearest double, for display arithmetic only.
    double toDouble() const;

    friend bool operator==(const Decimal &a, const Decimal &b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b) { return compare(a, b) <=> 0; }

private:
    static int compare(const Decimal &a, const Decimal &b);

    bool m_negative = false;
    std::string m_digits = "0"; // no leading zeros; "0" for zero
    int m_exponent = 0; // value = digits x 10^exponent
};

} // namespace kx
