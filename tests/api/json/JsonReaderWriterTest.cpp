#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"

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
        "[1E400]",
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
