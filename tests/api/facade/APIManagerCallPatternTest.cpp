// The facade's shared call pattern against the fake web API: set-up checks, tokens kept
// from answers, login headers, unwrapping, debug lines and calls running at once.

#include "api/base/APIClientError.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/envelope/SearchModel.h"
#include "api/facade/APIManager.h"
#include "api/models/app/AppInfoModel.h"
#include "api/models/app/AppVersionModel.h"
#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/login/AccountModel.h"
#include "api/models/membership/SignUpDataModel.h"
#include "api/models/notice/NoticeDetailModel.h"
#include "api/models/notice/NoticeModel.h"
#include "api/models/order/OrderCancelDataModel.h"
#include "api/models/order/OrderCompleteModel.h"
#include "api/models/order/OrderDataModel.h"
#include "api/models/order/OrderModel.h"
#include "api/models/order/ProductInfoModel.h"
#include "api/models/payment/PaymentDetailModel.h"
#include "api/models/payment/PaymentListDataModel.h"
#include "api/models/payment/PaymentModel.h"
#include "api/models/payment/PaymentProductDataModel.h"
#include "api/models/payment/PaymentProductModel.h"
#include "api/models/recovery/ContactArgument.h"
#include "api/models/recovery/IDsFindDataModel.h"
#include "api/models/recovery/IDsFindModel.h"
#include "api/models/service/ServiceDataModel.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"
#include "tests/api/facade/FakeApiSuite.h"
#include "tests/api/facade/RecordingTokenStorage.h"
#include "tests/fakeapi/FakeWebApi.h"
#include "tests/support/RunTask.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kx;
using kxtest::FakeWebApi;
using kxtest::HeaderList;
using kxtest::Reply;

namespace {

// An envelope with status false and a code/message payload, used both where a call returns the
// envelope and where it must raise it as a server error.
const QByteArray codeMessageFalse = R"({"status":false,"data":{"code":"E409","message":"사용 중"}})";
// A successful VPN-detail envelope whose subId is S1, which the concurrency test checks on every
// answer.
const QByteArray service = R"({"status":true,"data":{"no":7,"subId":"S1"}})";

using Operation = std::function<QCoro::Task<void>(APIManager &)>;

// Wraps a facade call into one uniform type that awaits the call and drops its result, so calls
// with different result types fit in one array.
template <typename F> Operation call(F f)
{
    return [f](APIManager &m) -> QCoro::Task<void> { co_await f(m); };
}

// Runs run and returns the case of the APIClientError it throws. If nothing is thrown, it records
// a test failure and returns wrongBodyData; exceptions of any other type propagate.
APIClientError::Case errorCaseOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const APIClientError &error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no APIClientError";
    return APIClientError::Case::wrongBodyData;
}

class APIManagerCallPatternTest : public kxtest::FakeApiSuite {
protected:
    // Initialises with tokens A1 and R1 and then clears the recorded saves, so that a test sees
    // only the saves made by its own calls.
    void initialize(APIManager &m, bool debug = false)
    {
        m.initialize(s_api->baseURL().toString(), "A1", "R1", *s_session, OSPlatform::macOS, debug, storage);
        storage.saves.clear();
    }

    // Records each save as "access=…" or "refresh=…", in the order the saves happen.
    kxtest::RecordingTokenStorage storage;
};

TEST_F(APIManagerCallPatternTest, SharedInstanceIsOneObject)
{
    EXPECT_EQ(&APIManager::shared(), &APIManager::shared());
}

// Every operation must fail with clientNotInitialized on a manager that was never initialised, and
// with invalidURL on one given an empty, a malformed or a space-containing base URL. The final
// count of zero shows that none of these attempts reached the server.
TEST_F(APIManagerCallPatternTest, CallsBeforeInitializeOrWithoutUsableBaseURLFailAndSendNothing)
{
    const Operation operations[] = {
        call([](APIManager &m) { return m.requestTerminateRequest("S1", "D1", APIVersion::v2); }),
        call([](APIManager &m) { return m.requestConnectInfo("ovpn", "S1", std::nullopt, APIVersion::v2); }),
        call([](APIManager &m) { return m.requestAppVersion(APIVersion::v1); }),
        call([](APIManager &m) { return m.requestVPNDetail("S1", APIVersion::v2); }),
        call([](APIManager &m) { return m.requestLogin("member01", "pw"); }),
        call([](APIManager &m) { return m.requestNoticeDetail(1, APIVersion::v1); }),
        call([](APIManager &m) { return m.requestDuplicateID("member01", APIVersion::v1); }),
    };
    for (const Operation &operation : operations) {
        APIManager fresh;
        EXPECT_EQ(errorCaseOf([&] { kxtest::runTask(operation(fresh)); }), APIClientError::Case::clientNotInitialized);
        EXPECT_EQ(fresh.accessToken(), std::nullopt);

        for (const char *baseURL : { "", "not a url", "https://exa mple.com" }) {
            SCOPED_TRACE(baseURL);
            APIManager broken;
            // Initialised with no tokens, so only the base URL can cause the failure.
            broken.initialize(baseURL, std::nullopt, std::nullopt, *s_session, OSPlatform::macOS, false, storage);
            EXPECT_EQ(errorCaseOf([&] { kxtest::runTask(operation(broken)); }), APIClientError::Case::invalidURL);
        }
    }
    EXPECT_EQ(s_api->requestCount(), 0);
}

TEST_F(APIManagerCallPatternTest, InitializeHandsBothTokensToTheStorageAccessFirst)
{
    struct Case {
        std::optional<QString> access;
        std::optional<QString> refresh;
        QStringList saves;
    } cases[] = {
        { "A1", "R1", { "access=A1", "refresh=R1" } },
        { std::nullopt, std::nullopt, { "access=<none>", "refresh=<none>" } },
    };
    for (const Case &c : cases) {
        kxtest::RecordingTokenStorage store;
        APIManager m;
        m.initialize(s_api->baseURL().toString(), c.access, c.refresh, *s_session, OSPlatform::iOS, false, store);
        EXPECT_EQ(store.saves, c.saves);
        EXPECT_EQ(m.accessToken(), c.access);
        EXPECT_EQ(m.refreshToken(), c.refresh);
    }
}

// Every case is run against three authorised calls, each on a fresh manager. Header order on the
// wire does not change the save order, header names match in any case, the value is stored as sent
// including any "Bearer " prefix, and an answer with no token headers saves nothing.
TEST_F(APIManagerCallPatternTest, TokensFromTheAnswerAreSavedAccessFirst)
{
    struct Case {
        const char *name;
        HeaderList headers;
        QStringList saves;
    } cases[] = {
        { "both", { { "Authorization", "A2" }, { "QOVA-RT", "R2" } }, { "access=A2", "refresh=R2" } },
        { "refresh first on the wire", { { "QOVA-RT", "R2" }, { "Authorization", "A2" } },
            { "access=A2", "refresh=R2" } },
        { "lower-case refresh", { { "qova-rt", "R3" } }, { "refresh=R3" } },
        // Header names arrive in any case (HTTP/2 lower-cases them all).
        { "lower-case access", { { "authorization", "A4" } }, { "access=A4" } },
        { "token kept as sent", { { "Authorization", "Bearer A5" } }, { "access=Bearer A5" } },
        { "none", {}, {} },
    };
    const struct {
        Operation operation;
        QByteArray answer;
    } authorised[] = {
        { call([](APIManager &m) { return m.requestVPNDetail("S1", APIVersion::v2); }), service },
        { call([](APIManager &m) { return m.requestRestart("S1", "D1", APIVersion::v1); }),
            R"({"status":true,"data":{"code":"0","message":""}})" },
        { call([](APIManager &m) { return m.requestPasswordMatch("pw", APIVersion::v1); }), "false" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[operation, answer] : authorised) {
            APIManager m;
            initialize(m);
            s_api->setRoutes({}, Reply { 200, answer, c.headers });
            kxtest::runTask(operation(m));
            // initialize() clears the saves for each manager, so each comparison covers a single
            // call.
            EXPECT_EQ(storage.saves, c.saves);
        }
    }
}

// The notice-detail call sends no Authorization header, and it ignores the token headers in its
// answer even though both are present.
TEST_F(APIManagerCallPatternTest, UnauthorisedCallsNeitherSendNorKeepTokens)
{
    APIManager m;
    initialize(m);
    s_api->setRoutes({},
        Reply { 200, R"({"status":true,"data":{"title":"t","regDate":"d","content":"c"}})",
            { { "Authorization", "A2" }, { "QOVA-RT", "R2" } } });
    kxtest::runTask(m.requestNoticeDetail(15, APIVersion::v1));
    EXPECT_TRUE(storage.saves.isEmpty());
    EXPECT_EQ(s_api->requests().front().header("Authorization"), std::nullopt);
}

// A 500 answer fails with httpErrorResponse, and the tokens it carries are not kept.
TEST_F(APIManagerCallPatternTest, FailedCallKeepsNoTokens)
{
    APIManager m;
    initialize(m);
    s_api->setRoutes({}, Reply { 500, codeMessageFalse, { { "Authorization", "A2" }, { "QOVA-RT", "R2" } } });
    const auto failure = errorCaseOf([&] { kxtest::runTask(m.requestVPNDetail("S1", APIVersion::v2)); });
    EXPECT_EQ(failure, APIClientError::Case::httpErrorResponse);
    EXPECT_TRUE(storage.saves.isEmpty());
}

// Login reads its body from nothing: the tokens and the member type come from the headers, header
// names match in any case, a 204 also succeeds, and a missing member-type header gives an empty
// string.
TEST_F(APIManagerCallPatternTest, LoginTakesTokensAndMemberTypeFromTheAnswerHeaders)
{
    struct Case {
        const char *name;
        int status;
        HeaderList headers;
        QStringList saves;
        QString memberType;
    } cases[] = {
        { "main account", 200, { { "Authorization", "A2" }, { "QOVA-RT", "R2" }, { "member-type", "main" } },
            { "access=A2", "refresh=R2" }, "main" },
        { "refresh header in mixed case", 200, { { "Qova-Rt", "R3" }, { "Member-Type", "sub" } }, { "refresh=R3" },
            "sub" },
        { "refresh header in lower case", 204, { { "authorization", "A4" }, { "qova-rt", "R4" } },
            { "access=A4", "refresh=R4" }, "" },
        { "no headers", 200, {}, {}, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        APIManager m;
        initialize(m);
        s_api->setRoutes({}, Reply { c.status, {}, c.headers });
        EXPECT_EQ(kxtest::runTask(m.requestLogin("member01", "pw")), c.memberType);
        EXPECT_EQ(storage.saves, c.saves);
    }
}

// A 401 answer to login, with no refresh token stored, surfaces as unauthorized instead of
// anything else.
TEST_F(APIManagerCallPatternTest, LoginAnsweredUnauthorizedWithoutRefreshTokenFails)
{
    kxtest::RecordingTokenStorage empty;
    APIManager m;
    m.initialize(s_api->baseURL().toString(), std::nullopt, std::nullopt, *s_session, OSPlatform::macOS, false, empty);
    s_api->setRoutes({}, Reply { 401 });
    EXPECT_EQ(
        errorCaseOf([&] { kxtest::runTask(m.requestLogin("member01", "bad")); }), APIClientError::Case::unauthorized);
}

// Calls that return an envelope or a flag hand a false status back as a value: the envelope keeps
// its code and message, the flag calls return false, and assign-reset simply completes.
// Order-token returns false even when the envelope has no data.
TEST_F(APIManagerCallPatternTest, FalseStatusIsReturnedNotRaised)
{
    APIManager m;
    initialize(m);
    s_api->setRoutes({}, Reply { 200, codeMessageFalse });
    const auto envelope = kxtest::runTask(m.requestTerminateRequest("S1", "D1", APIVersion::v2));
    EXPECT_FALSE(envelope.status);
    EXPECT_EQ(envelope.data.code, "E409");
    EXPECT_EQ(envelope.data.message, "사용 중");
    EXPECT_FALSE(kxtest::runTask(m.requestRestart("S1", "D1", APIVersion::v1)));
    EXPECT_FALSE(kxtest::runTask(m.requestTerminateStatus("S1")));
    EXPECT_NO_THROW(kxtest::runTask(m.requestAssignReset("S1")));
    EXPECT_FALSE(kxtest::runTask(m.requestUserCancel("pw", APIVersion::v1)));

    s_api->setRoutes({}, Reply { 200, R"({"status":false})" });
    EXPECT_FALSE(kxtest::runTask(m.requestOrderToken("U-1", APIVersion::v1)));
}

// Calls that return a record cannot hand back a false envelope, so they raise serverError instead,
// carrying the server's code and message.
TEST_F(APIManagerCallPatternTest, ErrorEnvelopeForARecordBecomesServerError)
{
    APIManager m;
    initialize(m);
    s_api->setRoutes({}, Reply { 200, codeMessageFalse });
    const Operation operations[] = {
        call([](APIManager &m) { return m.requestConnectInfo("ovpn", "S1", std::nullopt, APIVersion::v2); }),
        call([](APIManager &m) { return m.requestAppVersion(APIVersion::v1); }),
        call([](APIManager &m) { return m.requestIDFind("홍길동", PhoneContact { "010" }, APIVersion::v1); }),
    };
    for (const Operation &operation : operations) {
        try {
            kxtest::runTask(operation(m));
            ADD_FAILURE() << "no error";
        } catch (const APIClientError &error) {
            ASSERT_EQ(error.errorCase(), APIClientError::Case::serverError);
            EXPECT_EQ(error.serverMessage().code, "E409");
            EXPECT_EQ(error.serverMessage().message, "사용 중");
        }
    }
}

// Terminated never reads its body, so a body that is not JSON passes. Password-match reads a bare
// boolean, so both non-JSON text and an envelope object fail with decoding.
TEST_F(APIManagerCallPatternTest, EmptyAnswerBodyIsFineOnlyWhereTheBodyIsNotRead)
{
    APIManager m;
    initialize(m);
    s_api->setRoutes({}, Reply { 200, "not json" });
    EXPECT_NO_THROW(kxtest::runTask(m.requestTerminated("S1", APIVersion::v2)));
    EXPECT_EQ(errorCaseOf([&] { kxtest::runTask(m.requestPasswordMatch("pw", APIVersion::v1)); }),
        APIClientError::Case::decoding);
    s_api->setRoutes({}, Reply { 200, R"({"status":true})" });
    EXPECT_EQ(errorCaseOf([&] { kxtest::runTask(m.requestPasswordMatch("pw", APIVersion::v1)); }),
        APIClientError::Case::decoding);
}

// Without debug mode nothing at all may be printed. In debug mode only some calls add the single
// "code: …, message: …" line, shown here for three of them, while find-ID by phone and
// terminate-request add none.
TEST_F(APIManagerCallPatternTest, FalseStatusPrintsOneDebugLineOnlyInDebugMode)
{
    struct Case {
        const char *name;
        Operation operation;
        bool prints;
    } cases[] = {
        { "order cancel", call([](APIManager &m) {
             return m.requestOrderCancel({ "O1", OrderCancelErrorCode::userCancel, "x" }, APIVersion::v1);
         }),
            true },
        { "e-mail verification", call([](APIManager &m) { return m.requestEmailVerificate("m", "e", APIVersion::v1); }),
            true },
        { "find ID by e-mail",
            call([](APIManager &m) { return m.requestIDFindStatus("n", EmailContact { "e" }, APIVersion::v1); }),
            true },
        { "find ID by phone",
            call([](APIManager &m) { return m.requestIDFindStatus("n", PhoneContact { "p" }, APIVersion::v1); }),
            false },
        { "terminate request", call([](APIManager &m) { return m.requestTerminateRequest("S", "D", APIVersion::v2); }),
            false },
    };
    for (const Case &c : cases) {
        for (bool debug : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (debug ? " debug" : ""));
            APIManager m;
            initialize(m, debug);
            s_api->setRoutes({}, Reply { 200, codeMessageFalse });
            testing::internal::CaptureStdout();
            kxtest::runTask(c.operation(m));
            const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
            // In debug mode the client's request and response dumps come first; the facade adds one line.
            const auto facadeLines = printed.split('\n').filter(QRegularExpression("^code: E409, message: 사용 중$"));
            if (!debug) {
                EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
            } else {
                EXPECT_EQ(facadeLines.size(), c.prints ? 1 : 0) << printed.toStdString();
            }
        }
    }
}

// A repeated Authorization header makes the whole answer fail with decoding, and not even the
// refresh token that arrived first is saved; the storage still holds A1 from initialisation.
TEST_F(APIManagerCallPatternTest, AnswerWithATokenHeaderTwiceIsRefusedAndNothingIsKept)
{
    APIManager m;
    initialize(m);
    s_api->setRoutes(
        {}, Reply { 200, service, { { "QOVA-RT", "R7" }, { "Authorization", "A7" }, { "Authorization", "A8" } } });
    EXPECT_EQ(errorCaseOf([&] { kxtest::runTask(m.requestVPNDetail("S1", APIVersion::v2)); }),
        APIClientError::Case::decoding);
    EXPECT_TRUE(storage.saves.isEmpty()) << storage.saves.join(' ').toStdString();
    EXPECT_EQ(storage.getAccessToken(), "A1");
}

// A fold over && that is true only when no listed type is an aggregate; an empty list would give
// true.
template <typename... Records> bool noneIsAnAggregate()
{
    return (!std::is_aggregate_v<Records> && ...);
}

TEST_F(APIManagerCallPatternTest, RecordsWrittenInBracesStraightIntoACallAreSafe)
{
    // GCC 12 destroys a braced aggregate argument of a co_await-ed call twice; every record
    // a facade call takes has a constructor, so each is made and destroyed once. An ASan
    // build turns a slip into a heap-use-after-free report in the calls below.
    EXPECT_TRUE((noneIsAnAggregate<ServiceDataModel, PaymentListDataModel, PaymentProductDataModel, IDsFindDataModel,
        SearchModel, OrderDataModel, OrderCancelDataModel, SignUpDataModel, ServiceModel, PhoneContact, EmailContact,
        ErrorReportType>()));

    // The answer fits the list calls, which expect an array plus pagination. Each arg(i) makes a
    // distinct string per round, and a result of 10 shows that all rounds ran to the end.
    APIManager m;
    initialize(m);
    s_api->setRoutes({}, Reply { 200, R"({"status":true,"data":[],"pagination":{"totalElements":0,"totalPages":0}})" });
    const QString heap = QStringLiteral("long-enough-to-live-on-the-heap-%1");
    auto calls = [&heap](APIManager &m) -> QCoro::Task<int> {
        int rounds = 0;
        for (int i = 0; i < 10; ++i) {
            // The record is written in braces straight inside the co_await-ed call, which is the
            // pattern the type check above covers.
            co_await m.requestVPNList({ heap.arg(i), i, 20 }, APIVersion::v2);
            co_await m.requestPaymentList({ i, 20, heap.arg(i) }, APIVersion::v1);
            co_await m.requestIDsFind(
                { QStringLiteral("홍길동홍길동홍길동홍길동"), heap.arg(i), i, 1 }, APIVersion::v1);
            co_await m.requestNoticeList(
                { heap.arg(1), heap.arg(2), heap.arg(3), heap.arg(4), i, 10, heap.arg(5) }, APIVersion::v1);
            // The answers below do not fit these calls; only the records' lives matter here.
            try {
                co_await m.requestPaymentProducts({ heap.arg(i), i, 5, heap.arg(6) }, APIVersion::v1);
            } catch (const APIClientError &) { }
            try {
                co_await m.requestOrder(
                    { heap.arg(1), heap.arg(2), heap.arg(3), heap.arg(4), Decimal(9900) }, APIVersion::v1);
            } catch (const APIClientError &) { }
            try {
                co_await m.requestOrderCancel(
                    { heap.arg(1), OrderCancelErrorCode::userCancel, heap.arg(2) }, APIVersion::v1);
            } catch (const APIClientError &) { }
            try {
                co_await m.requestSignUp({ heap.arg(1), heap.arg(2), heap.arg(3), heap.arg(4), heap.arg(5),
                                             SignUpAuthType::email, i, true, true },
                    APIVersion::v1);
            } catch (const APIClientError &) { }
            try {
                co_await m.requestIDFind(heap.arg(1), EmailContact { heap.arg(2) }, APIVersion::v1);
            } catch (const APIClientError &) { }
            try {
                co_await m.requestPasswordReset(heap.arg(1), heap.arg(2), PhoneContact { heap.arg(3) }, APIVersion::v1);
            } catch (const APIClientError &) { }
            co_await m.requestErrorReport(heap.arg(1), heap.arg(2),
                { i, heap.arg(3), QStringLiteral("static"), heap.arg(4), heap.arg(5), QStringLiteral("normal"),
                    ServiceConnectType::connected, false, heap.arg(6), false },
                heap.arg(7), heap.arg(8), APIVersion::v1);
            ++rounds;
        }
        co_return rounds;
    };
    EXPECT_EQ(kxtest::runTask(calls(m)), 10);
}

// Six calls are started before any of them is awaited, and the test then spins the event loop for
// up to 30 s until all six have finished. Each answer carries an Authorization header, so six
// requests must lead to six saves.
TEST_F(APIManagerCallPatternTest, ManyCallsRunAtOnce)
{
    APIManager m;
    initialize(m);
    s_api->setRoutes({}, Reply { 200, service, { { "Authorization", "A2" } }, 200 });
    int done = 0;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < 6; ++i) {
        // m and done are passed as parameters, not captured. The lambda object is a temporary that
        // dies before the coroutine finishes, while reference parameters stay valid for as long as
        // m and done live.
        running.push_back([](APIManager &m, int &done) -> QCoro::Task<void> {
            const ServiceModel found = co_await m.requestVPNDetail("S1", APIVersion::v2);
            EXPECT_EQ(found.subID, "S1");
            ++done;
        }(m, done));
    }
    // Six calls started together all end, each with its answer and its own token save.
    EXPECT_TRUE(kxtest::spinUntil([&] { return done == 6; }, std::chrono::seconds(30)));
    EXPECT_EQ(s_api->requestCount(), 6);
    EXPECT_EQ(storage.saves.size(), 6);
}

} // namespace
