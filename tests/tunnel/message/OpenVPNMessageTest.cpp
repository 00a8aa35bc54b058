/*
 * Checks the JSON messages exchanged with the tunnel: requests, responses, connect errors and
 * connect statuses. A request is a bare JSON string. A response is an object whose one known
 * member names its case and holds that case's payload. Each check encodes a value and decodes the
 * result again, or feeds hand-written JSON to fromJson, which gives nullopt on failure, and to
 * decodeJson, which throws.
 */
#include "api/base/APIClientError.h"
#include "api/json/JsonDecodingError.h"
#include "api/json/JsonReader.h"
#include "tunnel/message/OpenVPNConnectStatus.h"
#include "tunnel/message/OpenVPNMessageRequest.h"
#include "tunnel/message/OpenVPNMessageResponse.h"

#include <gtest/gtest.h>

using namespace kx;
using R = OpenVPNMessageResponse;
using E = OpenVPNConnectError;

namespace {

// The password contains a quote and a slash, and the certificate contains newlines, so the
// expected JSON exercises string escaping.
ConnectModel sampleInfo()
{
    return ConnectModel { QStringLiteral("203.0.113.7"), QStringLiteral("198.51.100.4"), QStringLiteral("user01"),
        QStringLiteral("pa\"ss/word"), QStringLiteral("client\ndev tun\n<ca>\n-----BEGIN-----\n</ca>\n") };
}

// Two responses hold the same case and payload.
void expectSameResponse(const R &got, const R &expected, const std::string &what)
{
    // Compares kinds first and stops on a mismatch, so the payload getters are compared only for
    // responses of the same case.
    ASSERT_EQ(got.kind(), expected.kind()) << what;
    EXPECT_EQ(got.step(), expected.step()) << what;
    EXPECT_EQ(got.count(), expected.count()) << what;
    EXPECT_EQ(got.connectError(), expected.connectError()) << what;
    EXPECT_EQ(got.info(), expected.info()) << what;
}

} // namespace

TEST(OpenVPNMessageRequestTest, RequestIsTheBareJSONStringOfItsName)
{
    struct Case {
        OpenVPNMessageRequest::Value request;
        const char *json;
    } cases[] = {
        { OpenVPNMessageRequest::status, "\"status\"" },
        { OpenVPNMessageRequest::resume, "\"resume\"" },
        { OpenVPNMessageRequest::pause, "\"pause\"" },
        { OpenVPNMessageRequest::connectInfo, "\"connectInfo\"" },
        { OpenVPNMessageRequest::kill, "\"kill\"" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OpenVPNMessageRequest(c.request).toJson(), QByteArray(c.json));
        EXPECT_EQ(OpenVPNMessageRequest::fromJson(c.json), OpenVPNMessageRequest(c.request)) << c.json;
    }
    // Six letters plus two quotes make 8 bytes, so no whitespace or newline is added.
    EXPECT_EQ(OpenVPNMessageRequest(OpenVPNMessageRequest::status).toJson().size(), 8);
}

TEST(OpenVPNMessageRequestTest, AnythingButAnExactNameIsRefused)
{
    for (const char *json : { "status", "\"Status\"", "{\"status\":{}}", "[\"status\"]", "1", "null", "\"status \"",
             "\"status\" \"kill\"", "", "\"stat" }) {
        EXPECT_FALSE(OpenVPNMessageRequest::fromJson(json).has_value()) << json;
    }
    // Valid JSON with an unknown name throws JsonDecodingError, while text that is not JSON at all
    // throws JsonParseError.
    EXPECT_THROW(OpenVPNMessageRequest::decodeJson("\"Status\""), JsonDecodingError);
    EXPECT_THROW(OpenVPNMessageRequest::decodeJson("status"), JsonParseError);
}

// Errors nest twice: the "error" case holds an "error" member, whose one member names the error
// kind. Every encoded form must decode back to the same response.
TEST(OpenVPNMessageResponseTest, EveryCaseHasItsExactForm)
{
    struct Case {
        R response;
        std::string json;
    } cases[] = {
        { R::idle(), R"({"idle":{}})" },
        { R::connecting(OpenVPNConnectState::terminate, 0), R"({"connecting":{"step":"terminate","count":0}})" },
        { R::connecting(OpenVPNConnectState::done, 12), R"({"connecting":{"step":"done","count":12}})" },
        { R::reassarting(3), R"({"reassarting":{"count":3}})" },
        { R::disconnected(), R"({"disconnected":{}})" },
        { R::stop(), R"({"stop":{}})" },
        { R::error(E::moduleError(QStringLiteral("TLS handshake failed"))),
            R"({"error":{"error":{"moduleError":{"message":"TLS handshake failed"}}}})" },
        { R::error(E::moduleError(QString())), R"({"error":{"error":{"moduleError":{"message":""}}}})" },
        { R::error(E(E::Kind::timeout)), R"({"error":{"error":{"timeout":{}}}})" },
        { R::error(E(E::Kind::notFoundServiceInfo)), R"({"error":{"error":{"notFoundServiceInfo":{}}}})" },
        { R::error(E(E::Kind::notFoundConnectInfo)), R"({"error":{"error":{"notFoundConnectInfo":{}}}})" },
        { R::error(E(E::Kind::notFoundService)), R"({"error":{"error":{"notFoundService":{}}}})" },
        { R::error(E(E::Kind::evaluationFailed)), R"({"error":{"error":{"evaluationFailed":{}}}})" },
        { R::connectInfo(sampleInfo()),
            R"({"connectInfo":{"info":{"pip":"203.0.113.7","sip":"198.51.100.4","aid":"user01","apw":"pa\"ss/word",)"
            R"("cert":"client\ndev tun\n<ca>\n-----BEGIN-----\n</ca>\n"}}})" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.response.toJson().toStdString(), c.json);
        const auto decoded = R::fromJson(QByteArray::fromStdString(c.json));
        ASSERT_TRUE(decoded.has_value()) << c.json;
        expectSameResponse(*decoded, c.response, c.json);
    }
}

// Unknown members are ignored at every level, member order inside a payload does not matter, and
// whitespace between tokens is accepted.
TEST(OpenVPNMessageResponseTest, ForeignMembersAndOrderDoNotMatter)
{
    struct Case {
        const char *json;
        R expected;
    } cases[] = {
        { R"({"idle":{},"extra":1})", R::idle() },
        { R"({"extra":{},"stop":{"ignored":true}})", R::stop() },
        { R"({"connecting":{"count":3,"step":"connect"}})", R::connecting(OpenVPNConnectState::connect, 3) },
        { R"( { "reassarting" : { "count" : 1 } } )", R::reassarting(1) },
        { R"({"error":{"error":{"moduleError":{"message":"m","x":0},"y":1}}})", R::error(E::moduleError("m")) },
    };
    for (const Case &c : cases) {
        const auto decoded = R::fromJson(c.json);
        ASSERT_TRUE(decoded.has_value()) << c.json;
        expectSameResponse(*decoded, c.expected, c.json);
    }
}

// Having no known case key or more than one, either at the top level or inside the nested error
// object, gives a typeMismatch error with a fixed message. In the other cases only the failure
// itself is checked.
TEST(OpenVPNMessageResponseTest, MalformedResponsesAreRefused)
{
    const std::string invalidKeys = "Invalid number of keys found, expected one.";
    struct Case {
        const char *json;
        std::string message; // the exact failure text, where it is fixed
    } cases[] = {
        { "{}", invalidKeys },
        { R"({"extra":{}})", invalidKeys },
        { R"({"idle":{},"stop":{}})", invalidKeys },
        { R"({"error":{"error":{}}})", invalidKeys },
        { R"({"error":{"error":{"timeout":{},"moduleError":{"message":""}}}})", invalidKeys },
        { R"({"idle":null})", "" },
        { R"({"stop":1})", "" },
        { R"({"idle":[]})", "" },
        { R"("idle")", "" },
        { "[]", "" },
        { "null", "" },
        { R"({"connecting":{"step":"Connect","count":3}})", "" },
        { R"({"connecting":{"step":"connect"}})", "" },
        { R"({"connecting":{"count":3}})", "" },
        { R"({"connecting":{"step":"connect","count":"3"}})", "" },
        { R"({"connecting":{"step":"connect","count":null}})", "" },
        { R"({"reassarting":{}})", "" },
        { R"({"error":{}})", "" },
        { R"({"error":{"error":{"moduleError":{}}}})", "" },
        { R"({"error":{"error":{"moduleError":{"message":7}}}})", "" },
        { R"({"error":{"error":"timeout"}})", "" },
        { R"({"connectInfo":{"info":{"pip":"a","sip":"b","aid":"c","apw":"d"}}})", "" },
        { R"({"connectInfo":{}})", "" },
        { "{\"idle\":{}", "" },
        { "", "" },
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(R::fromJson(c.json).has_value()) << c.json;
        // decodeJson is checked only for the cases that expect the fixed key-count message; if it
        // returns without throwing, the case fails.
        if (!c.message.empty()) {
            try {
                R::decodeJson(c.json);
                ADD_FAILURE() << c.json;
            } catch (const JsonDecodingError &error) {
                EXPECT_EQ(error.kind(), JsonDecodingError::Kind::typeMismatch) << c.json;
                EXPECT_EQ(std::string(error.what()), c.message) << c.json;
            }
        }
    }
}

// what() gives the bare case name, or for moduleError the case name with its message quoted.
TEST(OpenVPNConnectErrorTest, DescriptionNamesTheCaseAndPayload)
{
    EXPECT_STREQ(E(E::Kind::notFoundConnectInfo).what(), "notFoundConnectInfo");
    EXPECT_STREQ(E::moduleError(QStringLiteral("AUTH_FAILED")).what(), "moduleError(message: \"AUTH_FAILED\")");
}

// Only the exact lower-case words are accepted, with no trimming, and rawValue gives back the text
// that was parsed.
TEST(OpenVPNConnectStatusTest, OnlyTheExactWordsAreStatuses)
{
    struct Case {
        const char *text;
        std::optional<OpenVPNConnectStatus::Value> expected;
    } cases[] = { { "stop", OpenVPNConnectStatus::stop }, { "idle", OpenVPNConnectStatus::idle }, { "", std::nullopt },
        { "STOP", std::nullopt }, { "stop\n", std::nullopt }, { " idle", std::nullopt } };
    for (const Case &c : cases) {
        const auto status = OpenVPNConnectStatus::fromRawValue(QString::fromUtf8(c.text));
        ASSERT_EQ(status.has_value(), c.expected.has_value()) << c.text;
        if (status) {
            EXPECT_EQ(OpenVPNConnectStatus::Value(*status), *c.expected);
            EXPECT_EQ(status->rawValue(), QString::fromUtf8(c.text));
        }
    }
}
