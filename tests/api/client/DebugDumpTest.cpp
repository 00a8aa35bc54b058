/*
 * Tests the client's debug dump. With debug on, a request, and after a successful response the
 * response too, are written to the fixture's sink line by line, with secrets masked. Every secret
 * in these fixtures contains "SECRET", so expectNoSecret only has to scan each dumped line for
 * that marker. Further cases cover an error status, a body that is not JSON, debug switched off,
 * and which key names count as sensitive.
 */
#include "api/client/DebugDump.h"

#include "api/envelope/EmptyModel.h"
#include "tests/api/client/ClientTestSupport.h"

using namespace kx;
using namespace kxtest;

namespace {

// Every value that must never appear in a dump contains "SECRET".
const QByteArray requestBody
    = R"({"mberId":"kx-user","mberPw":"pw-SECRET","device":{"list":[{"cert":"cert-SECRET","apw":"apw-SECRET"}]},)"
      R"("ovpnProfile":"profile-SECRET","password":{"nested":"whole-SECRET"},"amount":1.50})";
// Non-secret values (pip, sip, aid) sit beside secrets nested in objects and arrays, so masking
// must be per key and must leave the other fields readable.
const QByteArray responseBody
    = R"({"status":true,"data":{"pip":"203.0.113.7","sip":"198.51.100.2","aid":"access-id","apw":"apw-SECRET",)"
      R"("cert":"-----BEGIN CERTIFICATE-----SECRET","credentials":[{"token":"t-SECRET"}],"refreshToken":"r-SECRET"}})";

class DebugDumpTest : public FakeApiTest {
protected:
    TestEndpoint endpoint(const QString &suffix)
    {
        // Both tokens contain the marker, so the Authorization and QOVA-RT request headers must
        // come out masked.
        TestEndpoint e(base(), suffix, TokenModel { "access-SECRET", "refresh-SECRET" }, HTTPMethod::post);
        e.fields.body = requestBody;
        return e;
    }
    void expectNoSecret() const
    {
        for (const QString &line : dump)
            EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
    }
};

TEST_F(DebugDumpTest, RequestAndResponseDumpsMaskEverySecret)
{
    api().setRoutes(
        { Route::on("POST", "/api/v1/app/connect")
                .reply(200, responseBody, { { "Authorization", "new-SECRET" }, { "qova-rt", "new-r-SECRET" } }) });
    runTask(makeClient(true)->request<EmptyModel>(endpoint("/app/connect")));

    // Eight lines: request marker, URL, method, headers, body, response marker, response headers,
    // response body.
    ASSERT_EQ(dump.size(), 8) << dump.join('\n').toStdString();
    EXPECT_EQ(dump[0], "🔴 Request");
    EXPECT_EQ(dump[1], base().toString() + "/api/v1/app/connect");
    EXPECT_EQ(dump[2], "POST");
    EXPECT_TRUE(dump[3].contains("Authorization: <masked>"));
    EXPECT_TRUE(dump[3].contains("QOVA-RT: <masked>"));
    EXPECT_TRUE(dump[3].contains("Content-Type: application/json"));
    // The request body keeps its original compact text, e.g. the number stays "1.50"; the response
    // body below is re-laid out with " : " between key and value.
    EXPECT_TRUE(dump[4].contains(R"("mberId":"kx-user")"));
    EXPECT_TRUE(dump[4].contains(R"("amount":1.50)"));
    EXPECT_EQ(dump[5], "🔵 Response");
    // The response header appears with the lower-case name the server sent.
    EXPECT_TRUE(dump[6].contains("qova-rt: <masked>"));
    EXPECT_TRUE(dump[7].contains(R"("pip" : "203.0.113.7")"));
    EXPECT_TRUE(dump[7].contains(R"("aid" : "access-id")"));
    expectNoSecret();
}

TEST_F(DebugDumpTest, ErrorStatusDumpsTheRequestOnly)
{
    // A 404 ends the call with httpErrorResponse; only the five request lines are dumped.
    api().setRoutes({ Route::on("POST", "/api/v1/missing").reply(404, responseBody) });
    EXPECT_EQ(caseName(clientError(makeClient(true)->request<EmptyModel>(endpoint("/missing")))), "httpErrorResponse");
    ASSERT_EQ(dump.size(), 5);
    EXPECT_EQ(dump[0], "🔴 Request");
    EXPECT_FALSE(dump.contains("🔵 Response"));
    expectNoSecret();
}

TEST_F(DebugDumpTest, BodyThatIsNotJsonIsLeftOut)
{
    // Neither body here is JSON.
    api().setRoutes({ Route::on("POST", "/api/v1/text").reply(200, "password=SECRET") });
    TestEndpoint e = endpoint("/text");
    e.fields.body = QByteArray("mberPw=SECRET&x=1");
    runTask(makeClient(true)->request<EmptyModel>(e));
    // Seven lines: five for the request, whose body line is empty, then the response marker and a
    // single line starting with "[".
    ASSERT_EQ(dump.size(), 7) << dump.join('\n').toStdString();
    EXPECT_EQ(dump[4], "");
    EXPECT_EQ(dump[5], "🔵 Response");
    EXPECT_TRUE(dump[6].startsWith("["));
    expectNoSecret();
}

TEST_F(DebugDumpTest, NothingIsPrintedWithDebugOff)
{
    api().setRoutes({ Route::on("POST", "/api/v1/app/connect").reply(200, responseBody) });
    // The production sink, standard output, stays silent too.
    auto client = std::make_shared<APIClient>(*session, storage, false);
    testing::internal::CaptureStdout();
    runTask(client->request<EmptyModel>(endpoint("/app/connect")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A client wired to the fixture's sink, with debug off, leaves `dump` empty.
    auto captured = makeClient(false);
    runTask(captured->request<EmptyModel>(endpoint("/app/connect")));
    EXPECT_TRUE(dump.isEmpty());
}

TEST(DebugDumpKeys, WireKeysOfSecretsAreMasked)
{
    // Both header names and body keys are checked; e.g. "mberPw" is sensitive while "mberId" is
    // not.
    for (const char *key : { "apw", "mberPw", "password", "newPassword", "cert", "caCertificate", "accessToken",
             "refreshToken", "profile", "ovpnProfile", "credential", "Authorization", "QOVA-RT" })
        EXPECT_TRUE(DebugDump::isSensitiveKey(key)) << key;
    for (const char *key : { "aid", "sip", "pip", "subId", "keyword", "deviceId", "mberId", "code", "message" })
        EXPECT_FALSE(DebugDump::isSensitiveKey(key)) << key;
}

} // namespace
