#include "api/base/APIClientError.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

using namespace kx;

namespace {

struct RoundTrip {
    const char *name;
    const char *input;
    const char *compact;
};

// Numbers must come back digit for digit; members in the order written.
const RoundTrip roundTrips[] = {
    { "amount beyond double precision", R"({"price":12345678901234567.89})", R"({"price":12345678901234567.89})" },
    { "integer beyond 64 bits", "[123456789012345678901234567890]", "[123456789012345678901234567890]" },
    { "trailing zeros of a fraction", "[1.50,0.000,100]", "[1.50,0.000,100]" },
    { "exponent kept as written", "[1E300,-2.5e-3]", "[1E300,-2.5e-3]" },
    { "64-bit extremes", "[-9223372036854775808,18446744073709551615]", "[-9223372036854775808,18446744073709551615]" },
    { "member order is not sorted", R"({"z":1,"a":2,"m":{"y":true,"b":null}})",
        R"({"z":1,"a":2,"m":{"y":true,"b":null}})" },
    { "white space dropped", " {\n \"a\" : [ 1 , 2 ] ,\t\"b\" : { } } ", R"({"a":[1,2],"b":{}})" },
    { "escapes", R"(["q\"b\\s\/n\n\t\u0001"])", R"(["q\"b\\s/n\n\t\u0001"])" },
    { "unicode raw and escaped", R"(["키 없음","\ud55c"])", R"(["키 없음","한"])" },
    { "top-level fragment", "\"text\"", "\"text\"" },
    { "empty containers", "[[],{}]", "[[],{}]" },
};

class JsonRoundTrip : public testing::TestWithParam<RoundTrip> { };

TEST_P(JsonRoundTrip, WritesBackWhatWasRead)
{
    const auto &c = GetParam();
    JsonValue tree = JsonReader::parse(std::string_view(c.input));
    EXPECT_EQ(JsonWriter::toString(tree), c.compact);
    // Reading the written text gives the same tree again.
    EXPECT_EQ(JsonReader::parse(std::string_view(JsonWriter::toString(tree))), tree);
    EXPECT_EQ(JsonReader::parse(std::string_view(JsonWriter::toString(tree, JsonWriter::Style::indented))), tree);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonRoundTrip, testing::ValuesIn(roundTrips), [](const auto &info) {
    std::string name = info.param.name;
    for (auto &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(JsonReader, RefusesMalformedInput)
{
    const std::string tooDeep = std::string(JsonReader::maxDepth + 1, '[') + std::string(JsonReader::maxDepth + 1, ']');
    const std::string deepEnough = std::string(JsonReader::maxDepth, '[') + std::string(JsonReader::maxDepth, ']');
    const std::string cases[] = {
        "",
        "   ",
        "{",
        R"({"a":1,})",
        "[1 2]",
        "{} {}",
        "[01]",
        "nul",
        "\"\xff\xfe\"",
        "\"\xc3\"",
        "[1.]",
        "[-]",
        "[--1]",
        "[1e]",
        "[.5]",
        "[0x10]",
        "{\"a\"}",
        "'single'",
        "[NaN]",
        "\"\x01\"",
        tooDeep,
    };
    for (const auto &input : cases)
        EXPECT_THROW(JsonReader::parse(std::string_view(input)), JsonParseError) << input.substr(0, 40);
    EXPECT_NO_THROW(JsonReader::parse(std::string_view(deepEnough)));
}

TEST(JsonReader, NumberBeyondDoubleRangeFailsOnlyWhereItIsRead)
{
    const JsonValue tree = JsonReader::parse(std::string_view(R"({"huge":1E400,"tiny":-1e-999,"ratio":0.25})"));
    EXPECT_EQ(tree.find("huge")->numberText(), "1E400");
    const auto members = JsonDecoder(tree).container();
    EXPECT_EQ(members.safeDecode<double>("ratio"), 0.25);
    try {
        members.safeDecode<double>("huge");
        ADD_FAILURE() << "1E400 read as a double";
    } catch (const APIClientError &error) {
        EXPECT_EQ(error.errorCase(), APIClientError::Case::invalidData);
    }
}

TEST(JsonReader, ParseErrorsTellPositionNotContent)
{
    const std::string inputs[] = {
        R"({"apw":"s3cret-pass)"
        "\xff"
        R"("})",
        R"({"cert":"-----BEGIN PRIVATE KEY-----MIIEv)",
        R"({"token":"eyJhbGciOiJ9tok" x})",
        R"({"apw":tru3cret})",
    };
    for (const auto &input : inputs) {
        try {
            JsonReader::parse(std::string_view(input));
            ADD_FAILURE() << input;
        } catch (const JsonParseError &error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind("malformed JSON", 0), 0u) << text;
            for (const char *secret : { "s3cret", "PRIVATE", "MIIEv", "eyJ", "tok", "tru" })
                EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

TEST(JsonReader, NumbersReadTheSameInEveryLocale)
{
    // A locale whose decimal separator is a comma, compiled for this test only.
    QTemporaryDir locales;
    QProcess localedef;
    localedef.start("localedef", { "-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8") });
    if (!localedef.waitForFinished(60000) || !QFileInfo::exists(locales.filePath("de_DE.UTF-8")))
        GTEST_SKIP() << "localedef could not build de_DE here";
    qputenv("LOCPATH", locales.path().toLocal8Bit());
    struct LocaleScope {
        ~LocaleScope()
        {
            std::setlocale(LC_NUMERIC, "C");
            qunsetenv("LOCPATH");
        }
    } restore;
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    const JsonValue tree = JsonReader::parse(std::string_view(R"({"ratio":1.5,"price":12.30,"big":2.5e3})"));
    const auto members = JsonDecoder(tree).container();
    EXPECT_EQ(members.safeDecode<double>("ratio"), 1.5);
    EXPECT_EQ(members.safeDecode<double>("big"), 2500.0);
    EXPECT_EQ(members.safeDecode<Decimal>("price").toString(), "12.30");
    EXPECT_EQ(tree.find("ratio")->numberText(), "1.5");
}

TEST(JsonValue, InsertKeepsOrderAndReplacesInPlace)
{
    JsonValue object = JsonValue::object();
    object.insert("b", 1);
    object.insert("a", JsonValue::integer(2));
    object.insert("b", "again");
    object.insert("n", 7);
    object.insert("f", false);
    EXPECT_EQ(JsonWriter::toString(object), R"({"b":"again","a":2,"n":7,"f":false})");
}

TEST(JsonReader, LastOfRepeatedKeysWins)
{
    JsonValue tree = JsonReader::parse(std::string_view(R"({"k":1,"k":2})"));
    ASSERT_NE(tree.find("k"), nullptr);
    EXPECT_EQ(tree.find("k")->numberText(), "2");
}

TEST(JsonWriter, IndentsNestedValues)
{
    JsonValue tree = JsonReader::parse(std::string_view(R"({"a":[1,{"b":null}],"c":{}})"));
    EXPECT_EQ(JsonWriter::toString(tree, JsonWriter::Style::indented),
        "{\n  \"a\" : [\n    1,\n    {\n      \"b\" : null\n    }\n  ],\n  \"c\" : {}\n}");
}

} // namespace
