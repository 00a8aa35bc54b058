#include "api/json/Decimal.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"
#include "api/json/JsonWriter.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

struct Parse {
    const char *text;
    const char *plain; // nullptr: refused
};

const Parse parses[] = {
    { "12345678901234567.89", "12345678901234567.89" },
    { "-0.01", "-0.01" },
    { "1.50", "1.50" },
    { "0", "0" },
    { "-0", "0" },
    { "0.000", "0.000" },
    { "1.5e3", "1500" },
    { "25E-4", "0.0025" },
    { "007", "7" },
    { "99999999999999999999999999999999999999.5", "99999999999999999999999999999999999999.5" },
    { "1e1025", nullptr },
    { "1e-99999999999999999999", nullptr },
    { "", nullptr },
    { "-", nullptr },
    { ".", nullptr },
    { "1e", nullptr },
    { "1.2.3", nullptr },
    { "12a", nullptr },
    { "₩1000", nullptr },
};

TEST(Decimal, ReadsAndWritesExactly)
{
    for (const auto &c : parses) {
        auto decimal = Decimal::fromString(c.text);
        if (!c.plain) {
            EXPECT_FALSE(decimal) << c.text;
            continue;
        }
        ASSERT_TRUE(decimal) << c.text;
        EXPECT_EQ(decimal->toString(), c.plain) << c.text;
    }
}

TEST(Decimal, ComparesByValue)
{
    struct Order {
        const char *a;
        const char *b;
        int expected;
    } orders[] = {
        { "1.5", "1.50", 0 },
        { "0", "-0.00", 0 },
        { "-1", "1", -1 },
        { "2", "10", -1 },
        { "0.1", "0.09", 1 },
        { "-0.1", "-0.09", -1 },
        { "0", "0.0001", -1 },
        { "-0.0001", "0", -1 },
        { "1e3", "999.99", 1 },
        { "12345678901234567.89", "12345678901234567.88", 1 },
    };
    for (const auto &o : orders) {
        auto a = *Decimal::fromString(o.a);
        auto b = *Decimal::fromString(o.b);
        int got = a < b ? -1 : (a == b ? 0 : 1);
        EXPECT_EQ(got, o.expected) << o.a << " vs " << o.b;
    }
}

TEST(Decimal, ConvertsToWholeNumbersOnlyWhenExact)
{
    EXPECT_EQ(Decimal::fromString("42.000")->toInt64(), 42);
    EXPECT_EQ(Decimal::fromString("-9223372036854775808")->toInt64(), INT64_MIN);
    EXPECT_EQ(Decimal::fromString("9223372036854775807")->toInt64(), INT64_MAX);
    EXPECT_EQ(Decimal::fromString("9223372036854775808")->toInt64(), std::nullopt);
    EXPECT_EQ(Decimal::fromString("1.5")->toInt64(), std::nullopt);
    EXPECT_EQ(Decimal::fromString("1e2")->toInt64(), 100);
    EXPECT_EQ(Decimal(std::int64_t(INT64_MIN)).toString(), "-9223372036854775808");
}

struct Price {
    Decimal amount;
    static Price decode(const JsonDecoder &decoder) { return { decoder.container().safeDecode<Decimal>("amount") }; }
    JsonValue encode() const
    {
        JsonEncoder e;
        e.encode("amount", amount);
        return std::move(e).value();
    }
};

TEST(Decimal, SurvivesDecodingAndEncodingAsJsonNumber)
{
    auto price = JsonDecoder::decodeBody<Price>(R"({"amount":12345678901234567.89})");
    EXPECT_EQ(price.amount.toString(), "12345678901234567.89");
    EXPECT_EQ(JsonWriter::toString(toJson(price)), R"({"amount":12345678901234567.89})");
}

} // namespace
