/*
 * Tests APIClient against a fake API server. A table of status and body pairs checks which
 * APIClientError case, or success, each model type yields, and single tests check the returned
 * value and headers, the exact request sent, time-out against cancellation, the body size limit,
 * certificate trust, a plain-http refusal and a refused connection. Each test sets the fake's
 * routes, makes a client, runs the request task to its end and inspects the outcome and the
 * requests the fake recorded.
 */
#include "api/client/URLError.h"
#include "api/envelope/EmptyModel.h"
#include "api/envelope/StatusModel.h"
#include "platform/async/Clock.h"
#include "tests/api/client/ClientTestSupport.h"

#include <QTimer>

using namespace kx;
using namespace kxtest;

namespace {

// A well-formed record; its os value decodes to OSPlatform::macOS, as the value test checks.
const QByteArray validRecord = R"({"status":true,"data":{"subId":"S-1","no":7,"os":"mac"}})";
// An envelope with status false whose data carries a code and a message, checked verbatim in the
// serverError case.
const QByteArray errorEnvelope = R"({"status":false,"data":{"code":"E-LOGIN","message":"세션이 만료되었습니다"}})";

// Selects the model type a row requests, since the same body fails or succeeds depending on what
// is read.
enum class Answer { record, empty, codeMessage, status };

struct StatusCase {
    const char *name;
    Reply reply;
    Answer answer;
    const char *outcome; // APIClientError case name, or "success"
    // The member a decodingFailed error must name; other rows leave it empty.
    const char *field = "";
};

// Rows worth tracing: the error envelope read as BodyModel<ServiceRecord> is a serverError but
// read as BodyModel<CodeMessageModel> is a success; an empty or non-JSON body fails for a record
// yet succeeds for EmptyModel; any non-2xx status, even with an envelope or a Location header, is
// an httpErrorResponse.
const StatusCase statusCases[] = {
    { "record decodes", { 200, validRecord }, Answer::record, "success" },
    { "any 2xx decodes", { 203, validRecord }, Answer::record, "success" },
    { "error envelope in a 2xx becomes serverError", { 200, errorEnvelope }, Answer::record, "serverError" },
    { "error envelope read as code and message succeeds", { 200, errorEnvelope }, Answer::codeMessage, "success" },
    { "missing member and no envelope", { 200, R"({"status":true,"data":{"no":7}})" }, Answer::record, "decodingFailed",
        "subId" },
    { "unreadable raw value has no envelope fallback",
        { 200, R"({"status":true,"data":{"subId":"S","no":1,"os":"win"}})" }, Answer::record, "invalidData" },
    { "body that is not JSON", { 200, "<html>busy</html>" }, Answer::record, "decoding" },
    { "empty body", { 200, "" }, Answer::record, "decoding" },
    { "empty body for an unread answer", { 200, "" }, Answer::empty, "success" },
    { "non-JSON body for an unread answer", { 201, "OK" }, Answer::empty, "success" },
    { "plainly read record never falls back", { 200, R"({"status":"true"})" }, Answer::status, "decoding" },
    { "500 with an envelope is an HTTP error", { 500, errorEnvelope }, Answer::record, "httpErrorResponse" },
    { "404", { 404, "" }, Answer::record, "httpErrorResponse" },
    { "403 does not renew", { 403, errorEnvelope }, Answer::empty, "httpErrorResponse" },
    { "302 not followed", { 302, "", { { "Location", "/elsewhere" } } }, Answer::record, "httpErrorResponse" },
};

class ClientStatusRules : public FakeApiTest, public testing::WithParamInterface<StatusCase> { };

TEST_P(ClientStatusRules, MapsStatusAndBodyToOutcome)
{
    const auto &c = GetParam();
    api().setRoutes({ Route::on("GET", "/api/v1/app/service").reply(c.reply) });
    auto client = makeClient();
    TestEndpoint endpoint(base(), "/app/service", TokenModel { "A1", std::nullopt });
    std::optional<APIClientError> error;
    // Each branch requests the same endpoint with a different model type; the outcome is judged
    // only through the optional error.
    switch (c.answer) {
    case Answer::record:
        error = clientError(client->request<BodyModel<ServiceRecord>>(endpoint));
        break;
    case Answer::empty:
        error = clientError(client->request<EmptyModel>(endpoint));
        break;
    case Answer::codeMessage:
        error = clientError(client->request<BodyModel<CodeMessageModel>>(endpoint));
        break;
    case Answer::status:
        error = clientError(client->request<StatusModel>(endpoint));
        break;
    }
    EXPECT_EQ(caseName(error), c.outcome);
    // The status, the server message and the field are each checked only in the case that carries
    // them.
    if (error && error->errorCase() == APIClientError::Case::httpErrorResponse) {
        EXPECT_EQ(error->status(), c.reply.status);
    }
    if (error && error->errorCase() == APIClientError::Case::serverError) {
        EXPECT_EQ(error->serverMessage().code, "E-LOGIN");
        EXPECT_EQ(error->serverMessage().message, "세션이 만료되었습니다");
    }
    if (error && error->errorCase() == APIClientError::Case::decodingFailed) {
        EXPECT_EQ(error->field(), c.field);
    }
    // No status outside 401 leads to a renewal: exactly one exchange.
    EXPECT_EQ(api().requestCount(), 1);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "any 2xx decodes" becomes any_2xx_decodes.
INSTANTIATE_TEST_SUITE_P(Cases, ClientStatusRules, testing::ValuesIn(statusCases), [](const auto &info) {
    std::string name = info.param.name;
    for (auto &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

using APIClientTest = FakeApiTest;

TEST_F(APIClientTest, ReturnsValueAndHeadersAsDelivered)
{
    api().setRoutes({ Route::on("GET", "/api/v1/app/service").reply(200, validRecord, { { "qova-rt", "R9" } }) });
    auto answer = runTask(makeClient()->request<BodyModel<ServiceRecord>>(TestEndpoint(base(), "/app/service")));
    EXPECT_EQ(answer.value.data.subID, "S-1");
    EXPECT_EQ(answer.value.data.no, 7);
    EXPECT_EQ(answer.value.data.os, OSPlatform::macOS);
    // Lookup ignores case: the fake sent qova-rt and it is found as QOVA-RT, while fields() keeps
    // the name as delivered.
    EXPECT_EQ(answer.headers.value("QOVA-RT"), "R9");
    EXPECT_TRUE(answer.headers.fields().contains(ResponseHeaders::Field { "qova-rt", "R9" }));
}

TEST_F(APIClientTest, SendsExactlyWhatTheEndpointBuilt)
{
    api().setRoutes({}, Reply { 200, "{}" });
    // pathSegment encodes '+', '@' and '/' so the address stays one segment, as the expected path
    // a%2Bb%40c.kr%2Fx shows.
    TestEndpoint endpoint(base(), "/user/" + Endpoint::pathSegment("a+b@c.kr/x") + "/exists", TokenModel { "A1", "R1" },
        HTTPMethod::post);
    endpoint.fields.version = APIVersion::v2;
    // Query values are percent-encoded as well: a space as %20 and '+' as %2B.
    endpoint.fields.queryItem = QList<QueryItem> { { "subId", "S 1" }, { "deviceId", "+" } };
    endpoint.fields.body = QByteArray(R"({"subId":"S1","amount":12345678901234567.89})");
    runTask(makeClient()->request<EmptyModel>(endpoint));
    const auto sent = api().requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/api/v2/user/a%2Bb%40c.kr%2Fx/exists");
    EXPECT_EQ(sent[0].query, "subId=S%201&deviceId=%2B");
    // The token's first value goes out as Authorization and its second as QOVA-RT.
    EXPECT_EQ(sent[0].header("Authorization"), "A1");
    EXPECT_EQ(sent[0].header("QOVA-RT"), "R1");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].body, endpoint.fields.body);
}

TEST_F(APIClientTest, TimeOutIsToldApartFromCancellation)
{
    // The route is slow enough that the first call's 0.4 s limit must end it as timedOut.
    api().setRoutes({ Route::on("GET", "/api/v1/slow").reply(200, "{}", {}, 3000) });
    auto client = makeClient();

    TestEndpoint slow(base(), "/slow");
    slow.fields.timeout = 0.4;
    try {
        runTask(client->request<EmptyModel>(slow));
        ADD_FAILURE() << "a slow answer did not time out";
    } catch (const URLError &error) {
        EXPECT_EQ(error.code(), URLError::Code::timedOut);
    }

    TestEndpoint patient(base(), "/slow");
    patient.fields.timeout = 10.0;
    CancelToken cancel = CancelToken::make();
    // With a 10 s limit the same route ends instead by cancellation after 200 ms, which must throw
    // CancellationError rather than URLError.
    QTimer::singleShot(200, [cancel] { cancel.cancel(); });
    EXPECT_THROW(runTask(client->request<EmptyModel>(patient, cancel)), CancellationError);
}

TEST_F(APIClientTest, TimeOutBoundsTheWholeCallNotJustSilence)
{
    // Twenty bytes, one every 150 ms: never silent for long, but three seconds in all.
    Reply trickling(200, R"({"status":true,"x":1})");
    trickling.trickleMs = 150;
    api().setRoutes({ Route::on("GET", "/api/v1/slow").reply(trickling) });
    TestEndpoint slow(base(), "/slow");
    // One second falls well inside the three seconds the trickle takes, so only a limit on the
    // whole call can trip it.
    slow.fields.timeout = 1.0;
    try {
        runTask(makeClient()->request<EmptyModel>(slow));
        ADD_FAILURE() << "a trickling answer outlived the time-out";
    } catch (const URLError &error) {
        EXPECT_EQ(error.code(), URLError::Code::timedOut);
    }
}

TEST_F(APIClientTest, OversizedBodyIsRefused)
{
    // The string alone holds maximumBodySize bytes, so the envelope around it puts the body over
    // the limit.
    QByteArray huge = R"({"status":true,"data":")" + QByteArray(URLSession::maximumBodySize, 'a') + R"("})";
    api().setRoutes({ Route::on("GET", "/api/v1/big").reply(200, huge) });
    try {
        runTask(makeClient()->request<StatusModel>(TestEndpoint(base(), "/big")));
        ADD_FAILURE() << "an oversized answer was read";
    } catch (const URLError &error) {
        EXPECT_EQ(error.code(), URLError::Code::dataLengthExceedsMaximum);
    }
}

TEST_F(APIClientTest, AnswerWithinTheTimeOutSucceeds)
{
    api().setRoutes({ Route::on("GET", "/api/v1/slow").reply(200, "{}", {}, 300) });
    TestEndpoint endpoint(base(), "/slow");
    endpoint.fields.timeout = 5.0;
    EXPECT_NO_THROW(runTask(makeClient()->request<EmptyModel>(endpoint)));
}

TEST_F(APIClientTest, UntrustedServerCertificateFailsTheCall)
{
    api().setRoutes({}, Reply { 200, validRecord });
    URLSession systemTrust; // the system's CAs only, which never signed the test server
    auto client = std::make_shared<APIClient>(systemTrust, storage, false);
    try {
        runTask(client->request<BodyModel<ServiceRecord>>(TestEndpoint(base(), "/app/service")));
        ADD_FAILURE() << "the call went through";
    } catch (const URLError &error) {
        EXPECT_EQ(error.code(), URLError::Code::serverCertificateUntrusted);
    }
    // The count stays zero: the failed handshake keeps any request from reaching the fake.
    EXPECT_EQ(api().requestCount(), 0);
}

TEST_F(APIClientTest, PlainHttpBaseUrlIsRefusedBeforeSending)
{
    QUrl plain = base();
    plain.setScheme("http");
    auto error = clientError(makeClient()->request<EmptyModel>(TestEndpoint(plain, "/config/info")));
    EXPECT_EQ(caseName(error), "invalidURL");
    // The scheme is refused before any connection, so the fake sees no request.
    EXPECT_EQ(api().requestCount(), 0);
}

TEST_F(APIClientTest, ConnectionRefusedIsATransportError)
{
    QUrl closed = base();
    // Port 1 is taken to have no listener, so the refusal surfaces as a URLError rather than an
    // APIClientError.
    closed.setPort(1);
    EXPECT_THROW(runTask(makeClient()->request<EmptyModel>(TestEndpoint(closed, "/config/info"))), URLError);
}

} // namespace
