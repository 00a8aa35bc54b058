/*
 * Checks NumberFormatting's price and grouped-integer texts under the Korean locale pinned by
 * PinnedPlace. Prices take the amount as text, so amounts beyond a double's exact range keep every
 * digit, and a text that is not a number comes back unchanged.
 */
#include "design/format/NumberFormatting.h"

#include "tests/design/format/PinnedPlace.h"

using namespace kx::design;

namespace {
class NumberFormattingTest : public kxtest::PinnedPlace {};
} // namespace

TEST_F(NumberFormattingTest, Prices)
{
    struct Case {
        const char *amount;
        std::optional<QString> code;
        CurrencyStyle style;
        const char *expected;
    };
    // With no code, or exactly KRW, the amount is won: the text style puts 원 after it, the symbol
    // style ₩, with no fraction digits. Rounding is half to even: 1234.5 gives 1,234 but 1235.5
    // gives 1,236, and -0.4 gives 0 without a sign. Other codes use their currency's own fraction
    // digits, two for USD and CHF, none for JPY.
    const Case cases[] = {
        {"1234567", std::nullopt, CurrencyStyle::text, "1,234,567 원"},
        {"15000", QString("KRW"), CurrencyStyle::text, "15,000 원"},
        {"15000", QString("KRW"), CurrencyStyle::symbol, "15,000 ₩"},
        {"-3000", std::nullopt, CurrencyStyle::text, "-3,000 원"},
        {"0", std::nullopt, CurrencyStyle::text, "0 원"},
        {"999", std::nullopt, CurrencyStyle::text, "999 원"},
        // Fractional won amounts round half to even, to no fraction digits.
        {"1234.5", std::nullopt, CurrencyStyle::text, "1,234 원"},
        {"1235.5", std::nullopt, CurrencyStyle::text, "1,236 원"},
        {"1234.51", std::nullopt, CurrencyStyle::text, "1,235 원"},
        {"999999.7", std::nullopt, CurrencyStyle::text, "1,000,000 원"},
        {"-0.4", std::nullopt, CurrencyStyle::text, "0 원"},
        // Amounts far beyond a double's exact range stay exact.
        {"12345678901234567890", std::nullopt, CurrencyStyle::text, "12,345,678,901,234,567,890 원"},
        {"1234.567", QString("USD"), CurrencyStyle::text, "$1,234.57"},
        {"-5", QString("USD"), CurrencyStyle::symbol, "-$5.00"},
        {"1234.5", QString("JPY"), CurrencyStyle::text, "¥1,234"},
        {"10", QString("CHF"), CurrencyStyle::text, "CHF\u00A010.00"},
        // The lower-case code is not the won.
        {"10", QString("krw"), CurrencyStyle::text, "krw\u00A010.00"},
        // Not a number: the amount's own text.
        {"abc", std::nullopt, CurrencyStyle::text, "abc"},
        {"", std::nullopt, CurrencyStyle::text, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumberFormatting::formatPrice(c.amount, c.code, c.style), QString::fromUtf8(c.expected))
            << c.amount << " " << c.code.value_or("(none)").toStdString();
}

TEST_F(NumberFormattingTest, PriceShortcutsPickTheirStyle)
{
    EXPECT_EQ(NumberFormatting::formatPriceText("15000", "KRW"), QString::fromUtf8("15,000 원"));
    EXPECT_EQ(NumberFormatting::formatPriceKRWSymbol("15000", "KRW"), QString::fromUtf8("15,000 ₩"));
}

TEST_F(NumberFormattingTest, GroupedIntegersFollowTheUsersLocale)
{
    struct Case {
        qint64 value;
        const char *expected;
    };
    const Case cases[] = {{1234567, "1,234,567"}, {-1000, "-1,000"}, {999, "999"}, {0, "0"}};
    for (const Case &c : cases)
        EXPECT_EQ(NumberFormatting::withThousandSeparator(c.value), c.expected);

    // Grouping follows QLocale's default, so switching to German gives dots; the Korean default is
    // restored after, because the suite pins it only once and EXPECT_EQ does not stop the test on
    // failure.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberFormatting::withThousandSeparator(1234567), "1.234.567");
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
}
