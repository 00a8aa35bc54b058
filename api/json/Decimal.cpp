#include "api/json/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace kx {

// The exponent stays 0, so 100 is held as the digits "100"; zero gives "0" and is not negative.
Decimal::Decimal(std::int64_t value)
{
    m_negative = value < 0;
    // Through unsigned so the smallest int64 keeps its magnitude.
    std::uint64_t magnitude = m_negative ? ~std::uint64_t(value) + 1 : std::uint64_t(value);
    m_digits = std::to_string(magnitude);
}

// Takes an optional sign, digits, an optional fraction and an optional exponent, which is more
// than JSON allows ("+1", ".5", "1."). For example "-12.50" gives digits "1250" with exponent -2,
// and "1.5e3" gives "15" with exponent -1+3 = 2.
std::optional<Decimal> Decimal::fromString(std::string_view text)
{
    std::size_t i = 0;
    Decimal result;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    long long exponent = 0;
    bool sawDigit = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits += text[i++];
        sawDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            digits += text[i++];
            --exponent;
            sawDigit = true;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            expNegative = text[i] == '-';
            ++i;
        }
        if (i >= text.size())
            return std::nullopt;
        long long written = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Digits past a billion are skipped but still read past, so an oversized exponent
            // stays large enough to fail the range check below without overflowing.
            if (written < 1'000'000'000)
                written = written * 10 + (text[i] - '0');
            ++i;
        }
        exponent += expNegative ? -written : written;
    }
    if (i != text.size())
        return std::nullopt;

    auto firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    // The check uses the exponent as written, so even a zero such as "0e2000" is refused.
    if (exponent > maxExponent || exponent < -maxExponent)
        return std::nullopt;
    result.m_digits = digits;
    result.m_exponent = int(exponent);
    result.m_negative = negative && digits != "0";
    return result;
}

// A non-negative exponent appends zeros, so "15" with exponent 2 gives "1500". A negative one
// places the point that many digits from the right, padding on the left to keep one integer digit:
// "5" with exponent -3 becomes "0005" and then "0.005".
std::string Decimal::toString() const
{
    std::string out = m_negative ? "-" : "";
    if (m_exponent >= 0) {
        out += m_digits;
        if (m_digits != "0")
            out.append(std::size_t(m_exponent), '0');
        return out;
    }
    std::size_t scale = std::size_t(-m_exponent);
    std::string digits = m_digits;
    if (digits.size() <= scale)
        digits.insert(0, scale - digits.size() + 1, '0');
    out += digits.substr(0, digits.size() - scale);
    out += '.';
    out += digits.substr(digits.size() - scale);
    return out;
}

std::optional<std::int64_t> Decimal::toInt64() const
{
    // Drop the fraction only when it is all zeros.
    std::string digits = m_digits;
    int exponent = m_exponent;
    // Example: "1.50" is "150" with exponent -2; the trailing 0 is dropped, then 5 is not zero, so
    // the result is nullopt. "3.0" reduces to "3" with exponent 0.
    while (exponent < 0) {
        if (digits.size() <= 1) {
            if (digits != "0")
                return std::nullopt;
            exponent = 0;
            break;
        }
        if (digits.back() != '0')
            return std::nullopt;
        digits.pop_back();
        ++exponent;
    }
    if (digits != "0") {
        // 19 digits is the length of the int64 limits, so a longer whole number cannot fit.
        if (digits.size() + std::size_t(exponent) > 19)
            return std::nullopt;
        digits.append(std::size_t(exponent), '0');
    }
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        std::uint64_t next = magnitude * 10 + std::uint64_t(c - '0');
        if (next / 10 != magnitude)
            return std::nullopt;
        magnitude = next;
    }
    // The negative side allows one more, so -9223372036854775808 is accepted.
    const std::uint64_t limit = m_negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                           : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit)
        return std::nullopt;
    return m_negative ? std::int64_t(~magnitude + 1) : std::int64_t(magnitude);
}

double Decimal::toDouble() const
{
    // from_chars reads the C grammar whatever the process's locale says.
    const std::string text = toString();
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

int Decimal::compare(const Decimal &a, const Decimal &b)
{
    if (a.isZero() && b.isZero())
        return 0;
    if (a.m_negative != b.m_negative)
        return a.m_negative ? -1 : 1;
    // Zero is never negative, so here a zero faces a positive number.
    if (a.isZero())
        return -1;
    if (b.isZero())
        return 1;
    const int sign = a.m_negative ? -1 : 1;
    // Position of the decimal point relative to the first digit decides first.
    long long magA = (long long)a.m_digits.size() + a.m_exponent;
    long long magB = (long long)b.m_digits.size() + b.m_exponent;
    if (magA != magB)
        return magA < magB ? -sign : sign;
    std::string da = a.m_digits;
    std::string db = b.m_digits;
    // Example: 1.50 and 1.5 both have the point one place after the first digit, and "15" padded
    // to "150" matches "150", so they compare equal.
    std::size_t width = std::max(da.size(), db.size());
    da.append(width - da.size(), '0');
    db.append(width - db.size(), '0');
    int c = da.compare(db);
    return c == 0 ? 0 : (c < 0 ? -sign : sign);
}

} // namespace kx
