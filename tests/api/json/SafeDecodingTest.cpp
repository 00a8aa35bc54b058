/*
 * Checks how the JSON decoder reports envelope failures. Members read with safeDecode turn a
 * missing, null or wrong-kind value into an APIClientError of kind decodingFailed, carrying the
 * wire key and a reason text. Unknown raw values, integers that don't fit and fractions where an
 * integer is needed come out as invalidData with an underlying error instead. Each parameterised
 * case parses the valid body again, applies one Edit built by set() and expects decoding of
 * BodyModel<Record> to throw. Further tests cover page and error envelopes, StatusModel's plain
 * reads, AnyDecodable and raw-value conversion.
 */
#include "api/base/APIClientError.h"
#include "api/base/AnyDecodable.h"
#include "api/base/HTTPMethod.h"
#include "api/base/OSPlatform.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/envelope/StatusModel.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Records shaped like the service's: a member read safely inside a record
// inside the envelope, and one nested record that reads its member plainly.
struct Leaf {
    QString value;
    // Reads its member safely from one level inside data, so a fault here must still be reported
    // under the innermost key, "leafKey".
    static Leaf decode(const JsonDecoder &decoder) { return { decoder.container().safeDecode<QString>("leafKey") }; }
};

struct PlainLeaf {
    qint64 n = 0;
    // Reads "n" with plain decode, not safeDecode. The table shows the outcome then depends on the
    // enclosing read: a missing "n" under the required "plainReq" gives decodingFailed naming "n",
    // but under the optional "plain" it gives invalidData.
    static PlainLeaf decode(const JsonDecoder &decoder) { return { decoder.container().decode<qint64>("n") }; }
};

struct Record {
    QString subID;
    int count = 0;
    std::optional<QString> memo;
    // Starts as iOS, so the valid-body test only proves the "os" read when it yields macOS.
    OSPlatform os = OSPlatform::iOS;
    Leaf leaf;
    std::optional<PlainLeaf> plain;
    PlainLeaf plainRequired;

    static Record decode(const JsonDecoder &decoder)
    {
        // Covers each read flavour: required and IfPresent, text, integer, raw-value enum, a
        // safely read record and two plainly read records.
        auto c = decoder.container();
        Record r;
        r.subID = c.safeDecode<QString>("subId");
        r.count = c.safeDecode<int>("count");
        r.memo = c.safeDecodeIfPresent<QString>("memo");
        r.os = c.safeDecode<OSPlatform>("os");
        r.leaf = c.safeDecode<Leaf>("leaf");
        r.plain = c.safeDecodeIfPresent<PlainLeaf>("plain");
        r.plainRequired = c.safeDecode<PlainLeaf>("plainReq");
        return r;
    }
};

// Every member present and of the right kind. The "os" text "mac" is expected to become
// OSPlatform::macOS.
const char *const validBody = R"({"status":true,"data":{"subId":"S-1","count":3,"memo":"m","os":"mac",)"
                              R"("leaf":{"leafKey":"x"},"plain":{"n":1},"plainReq":{"n":2}}})";

using Edit = std::function<void(JsonValue &)>;

// Replaces (or with nullopt removes) the member at `path` of the valid body.
Edit set(std::vector<std::string> path, std::optional<JsonValue> value)
{
    // Captures path and value by copy so the returned Edit stays usable after set() returns. Every
    // element of path except the last must already exist, because find's result is followed
    // without a check.
    return [path, value](JsonValue &root) {
        JsonValue *at = &root;
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            at = at->find(path[i]);
        auto &members = at->members();
        for (auto it = members.begin(); it != members.end(); ++it) {
            // Only the first member with the key is touched. Erasing invalidates the iterator,
            // hence the immediate return.
            if (it->first == path.back()) {
                if (value)
                    it->second = *value;
                else
                    members.erase(it);
                return;
            }
        }
        // Reached only when the key is absent, so the member is added with the given value.
        at->insert(path.back(), *value);
    };
}

// For invalidData cases, field and reason are expected to be empty strings.
struct Failure {
    const char *name;
    Edit edit;
    APIClientError::Case expected;
    const char *field;
    const char *reason;
};

// Each case breaks exactly one member of validBody, so the expected field names that member. For
// example, removing data.subId must give decodingFailed / "subId" / "키 없음".
const Failure failures[] = {
    { "missing required key names the wire key", set({ "data", "subId" }, std::nullopt),
        APIClientError::Case::decodingFailed, "subId", "키 없음" },
    { "text member holding a number", set({ "data", "subId" }, JsonValue::integer(7)),
        APIClientError::Case::decodingFailed, "subId", "String 타입 불일치" },
    { "integer member holding null", set({ "data", "count" }, JsonValue()), APIClientError::Case::decodingFailed,
        "count", "Int null 값" },
    { "integer member holding text", set({ "data", "count" }, "3"), APIClientError::Case::decodingFailed, "count",
        "Int 타입 불일치" },
    { "optional member of the wrong kind fails like a required one", set({ "data", "memo" }, JsonValue::array()),
        APIClientError::Case::decodingFailed, "memo", "String 타입 불일치" },
    { "raw value outside the cases", set({ "data", "os" }, "windows"), APIClientError::Case::invalidData, "", "" },
    { "raw value in the wrong letter case", set({ "data", "os" }, "MAC"), APIClientError::Case::invalidData, "", "" },
    { "integer out of range", set({ "data", "count" }, JsonValue::number("99999999999")),
        APIClientError::Case::invalidData, "", "" },
    { "fraction where an integer is needed", set({ "data", "count" }, JsonValue::number("1.5")),
        APIClientError::Case::invalidData, "", "" },
    { "nested two levels: innermost key missing", set({ "data", "leaf", "leafKey" }, std::nullopt),
        APIClientError::Case::decodingFailed, "leafKey", "키 없음" },
    { "nested two levels: innermost member null", set({ "data", "leaf", "leafKey" }, JsonValue()),
        APIClientError::Case::decodingFailed, "leafKey", "String null 값" },
    { "nested record holding text", set({ "data", "leaf" }, "x"), APIClientError::Case::decodingFailed, "leaf",
        "Dictionary<String, Any> 타입 불일치" },
    { "data holding text where a record is expected", set({ "data" }, "oops"), APIClientError::Case::decodingFailed,
        "data", "Dictionary<String, Any> 타입 불일치" },
    { "data holding an array where a record is expected", set({ "data" }, JsonValue::array()),
        APIClientError::Case::decodingFailed, "data", "Dictionary<String, Any> 타입 불일치" },
    { "data null", set({ "data" }, JsonValue()), APIClientError::Case::decodingFailed, "data",
        "Dictionary<String, Any> null 값" },
    { "data missing", set({ "data" }, std::nullopt), APIClientError::Case::decodingFailed, "data", "키 없음" },
    { "status missing", set({ "status" }, std::nullopt), APIClientError::Case::decodingFailed, "status", "키 없음" },
    { "status as text", set({ "status" }, "true"), APIClientError::Case::decodingFailed, "status", "Bool 타입 불일치" },
    { "plainly read member missing under a required member", set({ "data", "plainReq", "n" }, std::nullopt),
        APIClientError::Case::decodingFailed, "n", "키 없음" },
    { "plainly read member missing under an optional member", set({ "data", "plain", "n" }, std::nullopt),
        APIClientError::Case::invalidData, "", "" },
    { "plainly read member of the wrong kind under an optional member", set({ "data", "plain", "n" }, "1"),
        APIClientError::Case::decodingFailed, "n", "Int 타입 불일치" },
};

class SafeDecodingFailure : public testing::TestWithParam<Failure> { };

TEST_P(SafeDecodingFailure, ReportsKindKeyAndReason)
{
    const auto &c = GetParam();
    // Parses a fresh tree for every case so one case's edit never reaches another.
    JsonValue body = JsonReader::parse(std::string_view(validBody));
    c.edit(body);
    try {
        JsonDecoder(body).decode<BodyModel<Record>>();
        // Reaching this line means the broken body decoded. The edited JSON is printed to show
        // which case let it through.
        FAIL() << "decoded " << JsonWriter::toString(body);
    } catch (const APIClientError &error) {
        // Compares case names rather than enum values so a mismatch prints readable text.
        EXPECT_EQ(APIClientError::caseName(error.errorCase()), std::string(APIClientError::caseName(c.expected)));
        EXPECT_EQ(error.field().toStdString(), c.field);
        EXPECT_EQ(error.reason().toStdString(), c.reason);
        if (c.expected == APIClientError::Case::invalidData) {
            // An invalidData error must keep the error that caused it.
            EXPECT_TRUE(error.underlyingError());
        }
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "data null" becomes "data_null".
INSTANTIATE_TEST_SUITE_P(Cases, SafeDecodingFailure, testing::ValuesIn(failures), [](const auto &info) {
    std::string name = info.param.name;
    for (auto &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(SafeDecoding, ValidBodyDecodesEveryMember)
{
    // decodeBody takes the raw text, unlike the JsonDecoder(tree) path used by the failure cases.
    auto body = JsonDecoder::decodeBody<BodyModel<Record>>(validBody);
    EXPECT_TRUE(body.status);
    EXPECT_EQ(body.data.subID, "S-1");
    EXPECT_EQ(body.data.count, 3);
    EXPECT_EQ(body.data.memo, "m");
    EXPECT_EQ(body.data.os, OSPlatform::macOS);
    EXPECT_EQ(body.data.leaf.value, "x");
    ASSERT_TRUE(body.data.plain);
    EXPECT_EQ(body.data.plain->n, 1);
    EXPECT_EQ(body.data.plainRequired.n, 2);
}

TEST(SafeDecoding, OptionalMemberAbsentOrNullGivesNoValue)
{
    // Tries both an absent member (empty optional, which set() turns into removal) and an explicit
    // JSON null.
    for (auto value : { std::optional<JsonValue>(), std::optional<JsonValue>(JsonValue()) }) {
        JsonValue body = JsonReader::parse(std::string_view(validBody));
        set({ "data", "memo" }, value)(body);
        set({ "data", "plain" }, value)(body);
        auto decoded = JsonDecoder(body).decode<BodyModel<Record>>();
        EXPECT_EQ(decoded.data.memo, std::nullopt);
        EXPECT_FALSE(decoded.data.plain.has_value());
    }
}

TEST(SafeDecoding, PageEnvelopeWithoutDataIsAnEmptyPage)
{
    // A page envelope with data absent or null gives an empty page instead of failing. pagination
    // is still required, as the next test shows.
    for (const char *body : { R"({"status":true,"pagination":{"totalElements":0,"totalPages":0}})",
             R"({"status":true,"data":null,"pagination":{"totalElements":0,"totalPages":0}})" }) {
        auto page = JsonDecoder::decodeBody<PageBodyModel<Leaf>>(body);
        EXPECT_TRUE(page.data.empty());
    }
    auto page = JsonDecoder::decodeBody<PageBodyModel<Leaf>>(
        R"({"status":true,"data":[{"leafKey":"a"},{"leafKey":"b"}],"pagination":{"totalElements":12,"totalPages":2}})");
    ASSERT_EQ(page.data.size(), 2u);
    EXPECT_EQ(page.data[1].value, "b");
    // totalElements is taken as sent, independently of how many rows data holds.
    EXPECT_EQ(page.pagination.totalElements, 12);
}

TEST(SafeDecoding, PageEnvelopeFailuresNameTheKey)
{
    // In page envelopes a fault names the innermost key. A non-record array element is named
    // "Index 1" by position, and an object given for data fails as "Array<Any>".
    struct {
        const char *body;
        const char *field;
        const char *reason;
    } cases[] = {
        { R"({"status":true,"data":[]})", "pagination", "키 없음" },
        { R"({"status":true,"data":[],"pagination":{"totalElements":1}})", "totalPages", "키 없음" },
        { R"({"status":true,"data":[{"leafKey":"a"},{}],"pagination":{"totalElements":1,"totalPages":1}})", "leafKey",
            "키 없음" },
        { R"({"status":true,"data":[{"leafKey":"a"},3],"pagination":{"totalElements":1,"totalPages":1}})", "Index 1",
            "Dictionary<String, Any> 타입 불일치" },
        { R"({"status":true,"data":{},"pagination":{"totalElements":1,"totalPages":1}})", "data",
            "Array<Any> 타입 불일치" },
    };
    for (const auto &c : cases) {
        try {
            JsonDecoder::decodeBody<PageBodyModel<Leaf>>(c.body);
            ADD_FAILURE() << c.body;
        } catch (const APIClientError &error) {
            // Every case must be decodingFailed, never invalidData.
            EXPECT_EQ(error.errorCase(), APIClientError::Case::decodingFailed) << c.body;
            EXPECT_EQ(error.field().toStdString(), c.field) << c.body;
            EXPECT_EQ(error.reason().toStdString(), c.reason) << c.body;
        }
    }
}

TEST(SafeDecoding, ErrorEnvelopeDecodesAsCodeAndMessage)
{
    // A body with status false still decodes through the same envelope; only its data record
    // differs.
    auto envelope = JsonDecoder::decodeBody<BodyModel<CodeMessageModel>>(
        R"({"status":false,"data":{"code":"E401","message":"세션 만료"}})");
    EXPECT_FALSE(envelope.status);
    EXPECT_EQ(envelope.data.code, "E401");
    EXPECT_EQ(envelope.data.message, "세션 만료");
}

TEST(PlainDecoding, StatusModelFailsWithTheDecodersOwnError)
{
    // Covers a wrong kind, a missing key, null and a top-level array. Each must raise the
    // decoder's own JsonDecodingError, not APIClientError.
    for (const char *body : { R"({"status":"true"})", R"({})", R"({"status":null})", "[true]" })
        EXPECT_THROW(JsonDecoder::decodeBody<StatusModel>(body), JsonDecodingError) << body;
    EXPECT_TRUE(JsonDecoder::decodeBody<StatusModel>(R"({"status":true})").status);
}

TEST(AnyDecodable, AcceptsEveryKindOfJson)
{
    // Covers every JSON kind, including a large exponent and deep nesting.
    for (const char *body : { "null", "true", "false", "0", "-12", "3.25", "1e300", "\"text\"", "[]", "{}",
             R"([null,[{"a":{"b":[1,"x",false]}}],{}])" }) {
        EXPECT_NO_THROW(JsonDecoder::decodeBody<AnyDecodable>(body)) << body;
        JsonValue tree = JsonReader::parse(std::string_view(body));
        // safeDecode reads a keyed member, so each value is wrapped in an object under "data".
        JsonValue holder = JsonValue::object();
        holder.insert("data", tree);
        EXPECT_NO_THROW(JsonDecoder(holder).container().safeDecode<AnyDecodable>("data")) << body;
    }
}

TEST(RawValues, ConvertOnlyTheExactLowerCaseTexts)
{
    // Conversions need the exact lower-case text: "delete" converts while "GET" gives nullopt.
    EXPECT_EQ(fromRawValue<HTTPMethod>(std::string_view("delete")), HTTPMethod::delete_);
    EXPECT_EQ(fromRawValue<HTTPMethod>(std::string_view("GET")), std::nullopt);
    EXPECT_EQ(fromRawValue<OSPlatform>(std::string_view("mac")), OSPlatform::macOS);
    EXPECT_EQ(rawValue(OSPlatform::iOS), "ios");
}

} // namespace
