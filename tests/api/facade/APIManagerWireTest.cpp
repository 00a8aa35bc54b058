// Every facade operation through the fake web API: what goes over the wire.

#include "api/client/URLError.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/envelope/SearchModel.h"
#include "api/envelope/TokenModel.h"
#include "api/facade/APIManager.h"
#include "api/models/app/AppInfoModel.h"
#include "api/models/app/AppVersionModel.h"
#include "api/models/errorreport/ErrorDataModel.h"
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
#include "api/models/service/ServiceProductType.h"
#include "api/models/service/VPNServicePaymentType.h"
#include "api/models/session/ConnectModel.h"
#include "tests/api/facade/FakeApiSuite.h"
#include "tests/api/facade/RecordingTokenStorage.h"
#include "tests/fakeapi/FakeWebApi.h"
#include "tests/support/RunTask.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

using namespace kx;
using kxtest::FakeWebApi;
using kxtest::LoggedRequest;
using kxtest::Reply;

namespace {

enum class Sent { none, access, accessAndRefresh, platform };

struct WireCase {
    const char *name;
    std::function<QCoro::Task<void>(APIManager &, const CancelToken &)> call;
    QByteArray answer; // the body the fake answers with (status 200)
    const char *method;
    const char *path; // as it arrives, percent-encoding kept
    Sent tokens;
    QList<std::pair<QString, QString>> query; // decoded, in order; empty: no query part
    const char *body; // expected JSON members (any order); nullptr: no body
};

// Answers that decode as each call's record.
const QByteArray codeMessage = R"({"status":true,"data":{"code":"0","message":"ok"}})";
const QByteArray connect = R"({"status":true,"data":{"pip":"1.2.3.4","sip":"5.6.7.8","aid":"u","apw":"p","cert":"c"}})";
const QByteArray emptyPage = R"({"status":true,"data":[],"pagination":{"totalElements":0,"totalPages":0}})";
const QByteArray statusTrue = R"({"status":true})";
const QByteArray service = R"({"status":true,"data":{"no":7,"subId":"S1"}})";

ServiceModel dynamicService()
{
    return ServiceModel(7, "S-other", "dynamic", "9.9.9.9", "", "", ServiceConnectType::disconnected, false, "", false);
}

SignUpDataModel signUp()
{
    SignUpDataModel data;
    data.memberID = "member01";
    data.memberPassword = "pw";
    data.memberName = "홍길동";
    data.email = "a@b.c";
    data.phone = "01012345678";
    data.authType = SignUpAuthType::email;
    data.isTerms = true;
    data.isPrivacy = false;
    return data;
}

SearchModel noticeSearch()
{
    SearchModel search;
    search.page = 2;
    search.size = 10;
    search.sort = "regDate,desc";
    return search;
}

class APIManagerWireTest : public kxtest::FakeApiSuite {
protected:
    void SetUp() override
    {
        FakeApiSuite::SetUp();
        manager.initialize(s_api->baseURL().toString(), "A1", "R1", *s_session, OSPlatform::macOS, false, storage);
        storage.saves.clear();
    }

    kxtest::RecordingTokenStorage storage;
    APIManager manager;
};

template <typename F> auto call(F f)
{
    return [f](APIManager &m, const CancelToken &cancel) -> QCoro::Task<void> { co_await f(m, cancel); };
}

// Every facade operation, with an answer that decodes as its record and what it must send.
const std::vector<WireCase> &wireCases()
{
    static const std::vector<WireCase> cases = {
        // VPN session calls.
        { "requestTerminateRequest", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestTerminateRequest("S1", "D1", APIVersion::v2, cancel);
         }),
            codeMessage, "POST", "/api/v2/app/terminate", Sent::accessAndRefresh, {},
            R"({"subId":"S1","deviceId":"D1"})" },
        { "requestTerminateRequest without device", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestTerminateRequest("S1", std::nullopt, APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/app/terminate", Sent::accessAndRefresh, {},
            R"({"subId":"S1","deviceId":""})" },
        { "requestTerminateStatus",
            call([](APIManager &m, const CancelToken &cancel) { return m.requestTerminateStatus("S1", cancel); }),
            codeMessage, "POST", "/api/v1/app/terminate/status", Sent::accessAndRefresh, {}, R"({"subId":"S1"})" },
        { "requestConnectInfo", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestConnectInfo("ovpn", "S1", "D1", APIVersion::v2, cancel);
         }),
            connect, "POST", "/api/v2/app/connect", Sent::accessAndRefresh, {},
            R"({"subId":"S1","type":"ovpn","appType":"mac","deviceId":"D1"})" },
        { "requestConnectInfo without device", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestConnectInfo("ikev2", "S1", std::nullopt, APIVersion::v1, cancel);
         }),
            connect, "POST", "/api/v1/app/connect", Sent::accessAndRefresh, {},
            R"({"subId":"S1","type":"ikev2","appType":"mac"})" },
        { "requestAssignReset",
            call([](APIManager &m, const CancelToken &cancel) { return m.requestAssignReset("S1", cancel); }),
            codeMessage, "POST", "/api/v1/assign/reset", Sent::accessAndRefresh, {}, R"({"subId":"S1"})" },
        { "requestTerminated", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestTerminated("S1", APIVersion::v2, cancel);
         }),
            "", "POST", "/api/v2/app/terminated", Sent::accessAndRefresh, {}, R"({"subId":"S1"})" },
        { "requestRestart", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestRestart("S1", "D1", APIVersion::v1, cancel);
         }),
            codeMessage, "GET", "/api/v1/app/restart/status", Sent::accessAndRefresh,
            { { "subId", "S1" }, { "deviceId", "D1" } }, nullptr },
        // Client information.
        { "reqeustAppInfo",
            call([](APIManager &m, const CancelToken &cancel) { return m.reqeustAppInfo(APIVersion::v1, cancel); }),
            R"({"status":true,"data":{"tos":"t","pp":"p"}})", "GET", "/api/v1/config/info", Sent::none, {}, nullptr },
        { "requestAppVersion",
            call([](APIManager &m, const CancelToken &cancel) { return m.requestAppVersion(APIVersion::v2, cancel); }),
            R"({"status":true,"data":{"platform":"mac","version":"1.0"}})", "GET", "/api/v2/config/version/mac",
            Sent::none, {}, nullptr },
        // Error reports, one per form.
        { "requestErrorReport type", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestErrorReport(ErrorReportType::connectInfo(), APIVersion::v1, cancel);
         }),
            "", "POST", "/api/v1/app/error", Sent::none, {},
            R"({"errorType":"Connect Info","errorMessage":"No connection information available.","os":"mac"})" },
        { "requestErrorReport service", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestErrorReport(
                 "Connect Profile", "Profile Resd Timeout", dynamicService(), "ovpn", "S1", APIVersion::v2, cancel);
         }),
            "", "POST", "/api/v2/app/error", Sent::none, {},
            R"({"subId":"S1","protocol":"ovpn","srvType":"dynamic","pubIp":"9.9.9.9","errorType":"Connect Profile",
             "errorMessage":"Profile Resd Timeout","os":"mac"})" },
        { "requestErrorReport code", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestErrorReport("E1", "boom", "S1", "ikev2", "static", APIVersion::v1, cancel);
         }),
            "", "POST", "/api/v1/app/error", Sent::none, {},
            R"({"subId":"S1","protocol":"ikev2","srvType":"static","errorCode":"E1","errorMessage":"boom","os":"mac"})" },
        // VPN services.
        { "requestVPNList", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestVPNList({ "", 1, 20 }, APIVersion::v2, cancel);
         }),
            emptyPage, "GET", "/api/v2/app/service", Sent::access, { { "page", "1" }, { "size", "20" } }, nullptr },
        { "requestVPNList filtered", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestVPNList({ "connected", 3, 5 }, APIVersion::v1, cancel);
         }),
            emptyPage, "GET", "/api/v1/app/service", Sent::access,
            { { "page", "3" }, { "size", "5" }, { "connectType", "connected" } }, nullptr },
        { "requestVPNDetail", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestVPNDetail("S1", APIVersion::v2, cancel);
         }),
            service, "GET", "/api/v2/app/service/S1", Sent::access, {}, nullptr },
        // Notices.
        { "requestNoticeList", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestNoticeList(noticeSearch(), APIVersion::v1, cancel);
         }),
            emptyPage, "GET", "/api/v1/app/noti", Sent::none,
            { { "sort", "regDate,desc" }, { "size", "10" }, { "page", "2" } }, nullptr },
        { "requestNoticeDetail", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestNoticeDetail(15, APIVersion::v1, cancel);
         }),
            R"({"status":true,"data":{"title":"t","regDate":"d","content":"c"}})", "GET", "/api/v1/app/noti/15",
            Sent::none, {}, nullptr },
        // Products and orders.
        { "requestProductsInfo", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestProductsInfo(
                 ServiceProductType::ticket, VPNServicePaymentType::billing, APIVersion::v1, cancel);
         }),
            R"({"status":true,"data":[]})", "GET", "/api/v1/payment/service/products", Sent::access,
            { { "srvType", "ticket" }, { "payType", "billing" } }, nullptr },
        { "requestOrderToken", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestOrderToken("U-1", APIVersion::v1, cancel);
         }),
            statusTrue, "GET", "/api/v1/appstore/ord/U-1/exists", Sent::access, {}, nullptr },
        { "requestOrder", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestOrder({ "U-1", "S1", "P7", "O1", Decimal(9900) }, APIVersion::v1, cancel);
         }),
            R"({"status":true,"data":{"ordId":"O1"}})", "POST", "/api/v1/appstore/payment/ord", Sent::access, {},
            R"({"uuid":"U-1","subId":"S1","prdCode":"P7","ordId":"O1","ordAmt":9900})" },
        { "requestOrderComplete", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestOrderComplete("O1", "T1", APIVersion::v2, cancel);
         }),
            R"({"status":true,"data":{}})", "POST", "/api/v2/appstore/payment/complete", Sent::access, {},
            R"({"ordId":"O1","transactionId":"T1"})" },
        { "requestOrderCancel", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestOrderCancel(
                 { "O1", OrderCancelErrorCode::userCancel, "The user canceled the purchase." }, APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/appstore/payment/ord/failure", Sent::access, {},
            R"({"ordId":"O1","errorCode":"USER_CANCELLED","errorMessage":"The user canceled the purchase."})" },
        // Payment history.
        { "requestPaymentList", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPaymentList({ 0, 20, "" }, APIVersion::v1, cancel);
         }),
            emptyPage, "GET", "/api/v1/history/payments", Sent::access,
            { { "page", "0" }, { "size", "20" }, { "sort", "" } }, nullptr },
        { "requestPaymentDetail", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPaymentDetail("A1", APIVersion::v2, cancel);
         }),
            R"({"status":true,"data":{"payStts":"completed","ordId":"A1","payMthd":"카드","srvType":"static",
             "ordAmt":1,"ordQuan":1,"prdPrice":1}})",
            "GET", "/api/v2/history/payment/A1", Sent::access, {}, nullptr },
        { "requestPaymentProducts", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPaymentProducts({ "A1", 1, 5, "regDate,desc" }, APIVersion::v2, cancel);
         }),
            emptyPage, "GET", "/api/v2/history/payment/A1/products", Sent::access,
            { { "page", "1" }, { "size", "5" }, { "sort", "regDate,desc" } }, nullptr },
        // Membership.
        { "requestDuplicateID", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestDuplicateID("member01", APIVersion::v1, cancel);
         }),
            statusTrue, "GET", "/api/v1/user/member01/exists", Sent::none, {}, nullptr },
        { "requestDuplicateEmail", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestDuplicateEmail("kim", APIVersion::v2, cancel);
         }),
            statusTrue, "GET", "/api/v2/user/email/kim/exists", Sent::none, {}, nullptr },
        { "requestEmailVerificate", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestEmailVerificate("member01", "a@b.c", APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/send-verification", Sent::none, {},
            R"({"mberId":"member01","email":"a@b.c","contact":"a@b.c"})" },
        { "requestEmailVerificateCode", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestEmailVerificateCode("a@b.c", "123456", APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/check-verification", Sent::none, {},
            R"({"email":"a@b.c","contact":"a@b.c","code":"123456"})" },
        { "requestPhoneVerificate", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPhoneVerificate("member01", "010", APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/send-verification", Sent::none, {},
            R"({"mberId":"member01","phone":"010","contact":"010"})" },
        { "requestPhoneVerificateCode", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPhoneVerificateCode("010", "123456", APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/check-verification", Sent::none, {},
            R"({"phone":"010","contact":"010","code":"123456"})" },
        { "requestPasswordMatch", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPasswordMatch("pw", APIVersion::v1, cancel);
         }),
            "true", "POST", "/api/v1/member/check-password", Sent::access, {}, R"({"password":"pw"})" },
        { "requestSignUp", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestSignUp(signUp(), APIVersion::v1, cancel);
         }),
            statusTrue, "POST", "/api/v1/user/sign-up", Sent::none, {},
            R"({"mberId":"member01","mberPw":"pw","mberNm":"홍길동","email":"a@b.c","phone":"01012345678",
             "authType":"email","termsYn":true,"privacyYn":false})" },
        { "requestUserCancel", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestUserCancel("pw", APIVersion::v2, cancel);
         }),
            codeMessage, "DELETE", "/api/v2/member", Sent::accessAndRefresh, {}, R"({"mberPw":"pw"})" },
        // Account recovery.
        { "requestIDFind phone", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestIDFind("홍길동", PhoneContact { "010" }, APIVersion::v1, cancel);
         }),
            R"({"status":false,"data":"member01"})", "POST", "/api/v1/user/find-id", Sent::none, {},
            R"({"mberNm":"홍길동","phone":"010"})" },
        { "requestIDFind email", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestIDFind("홍길동", EmailContact { "a@b.c" }, APIVersion::v1, cancel);
         }),
            R"({"status":true,"data":"member01"})", "POST", "/api/v1/user/find-id", Sent::none, {},
            R"({"mberNm":"홍길동","email":"a@b.c"})" },
        { "requestIDFindStatus phone", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestIDFindStatus("홍길동", PhoneContact { "010" }, APIVersion::v2, cancel);
         }),
            codeMessage, "POST", "/api/v2/user/find-id", Sent::none, {}, R"({"mberNm":"홍길동","contact":"010"})" },
        { "requestIDFindStatus email", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestIDFindStatus("홍길동", EmailContact { "a@b.c" }, APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/find-id", Sent::none, {}, R"({"mberNm":"홍길동","contact":"a@b.c"})" },
        { "requestIDsFind", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestIDsFind({ "홍길동", "010", 0, 20 }, APIVersion::v1, cancel);
         }),
            emptyPage, "GET", "/api/v1/user/find-ids", Sent::none,
            { { "contact", "010" }, { "mberNm", "홍길동" }, { "page", "0" }, { "size", "20" } }, nullptr },
        { "requestPasswordIssueTmp phone", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPasswordIssueTmp("member01", "홍길동", PhoneContact { "010" }, APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/issue-password", Sent::none, {},
            R"({"mberId":"member01","mberNm":"홍길동","contact":"010"})" },
        { "requestPasswordIssueTmp email", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPasswordIssueTmp("member01", "홍길동", EmailContact { "a@b.c" }, APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/issue-password", Sent::none, {},
            R"({"mberId":"member01","mberNm":"홍길동","contact":"a@b.c"})" },
        { "requestPasswordReset phone", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPasswordReset("member01", "홍길동", PhoneContact { "010" }, APIVersion::v2, cancel);
         }),
            codeMessage, "POST", "/api/v2/user/reset-password", Sent::none, {},
            R"({"mberNm":"홍길동","mberId":"member01","phone":"010"})" },
        { "requestPasswordReset email", call([](APIManager &m, const CancelToken &cancel) {
             return m.requestPasswordReset("member01", "홍길동", EmailContact { "a@b.c" }, APIVersion::v1, cancel);
         }),
            codeMessage, "POST", "/api/v1/user/reset-password", Sent::none, {},
            R"({"mberNm":"홍길동","mberId":"member01","email":"a@b.c"})" },
        // Login and account.
        { "requestLogin",
            call([](APIManager &m, const CancelToken &cancel) { return m.requestLogin("member01", "pw", cancel); }), "",
            "POST", "/api/login", Sent::platform, {}, R"({"mberId":"member01","mberPw":"pw"})" },
        { "requestAccountInfo",
            call([](APIManager &m, const CancelToken &cancel) { return m.requestAccountInfo(APIVersion::v1, cancel); }),
            R"({"status":true,"data":{"mberId":"member01"}})", "GET", "/api/v1/member", Sent::access, {}, nullptr },
    };
    return cases;
}

TEST_F(APIManagerWireTest, EveryOperationSendsItsMethodPathHeadersQueryAndBody)
{
    for (const WireCase &c : wireCases()) {
        SCOPED_TRACE(c.name);
        s_api->clearLog();
        s_api->setRoutes({}, Reply { 200, c.answer });
        ASSERT_NO_THROW(kxtest::runTask(c.call(manager, CancelToken())));

        const QList<LoggedRequest> sent = s_api->requests();
        ASSERT_EQ(sent.size(), 1);
        const LoggedRequest &r = sent.front();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.queryItems, c.query);
        if (c.query.isEmpty()) {
            EXPECT_TRUE(r.query.isEmpty()) << r.query.toStdString();
        }

        EXPECT_EQ(r.header("Content-Type"), QString("application/json"));
        const bool access = c.tokens == Sent::access || c.tokens == Sent::accessAndRefresh;
        EXPECT_EQ(r.header("Authorization"), access ? std::optional<QString>("A1") : std::nullopt);
        EXPECT_EQ(
            r.header("QOVA-RT"), c.tokens == Sent::accessAndRefresh ? std::optional<QString>("R1") : std::nullopt);
        EXPECT_EQ(r.header("X-Platform"), c.tokens == Sent::platform ? std::optional<QString>("mac") : std::nullopt);

        if (c.body) {
            ASSERT_FALSE(r.body.isEmpty());
            EXPECT_EQ(nlohmann::json::parse(r.body.toStdString()), nlohmann::json::parse(c.body))
                << r.body.toStdString();
        } else {
            EXPECT_TRUE(r.body.isEmpty()) << r.body.toStdString();
        }
    }
}

TEST_F(APIManagerWireTest, EveryOperationHandsItsCancelTokenToTheTransfer)
{
    // A token cancelled beforehand stops every call before anything is sent; the error
    // reports, which never fail their caller, simply return.
    const CancelToken cancelled = CancelToken::make();
    cancelled.cancel();
    s_api->setRoutes({}, Reply { 200, codeMessage });
    for (const WireCase &c : wireCases()) {
        SCOPED_TRACE(c.name);
        const bool isReport = std::string_view(c.name).starts_with("requestErrorReport");
        try {
            kxtest::runTask(c.call(manager, cancelled));
            EXPECT_TRUE(isReport) << "the call ended normally";
        } catch (const CancellationError &) {
            EXPECT_FALSE(isReport);
        }
    }
    EXPECT_EQ(s_api->requestCount(), 0);
    EXPECT_TRUE(storage.saves.isEmpty());
}

TEST_F(APIManagerWireTest, CancellingAWaitingTerminateCallEndsIt)
{
    // The service takes its time over the terminate call (up to 15 s); a cancelled
    // connect attempt must not wait for it.
    s_api->setRoutes({}, Reply { 200, codeMessage, {}, 10000 });
    const CancelToken cancel = CancelToken::make();
    QTimer::singleShot(300, [cancel] { cancel.cancel(); });
    EXPECT_THROW(
        kxtest::runTask(manager.requestTerminateRequest("S1", "D1", APIVersion::v2, cancel)), CancellationError);
    EXPECT_TRUE(storage.saves.isEmpty());
}

TEST_F(APIManagerWireTest, TerminateCallEndsAfterFifteenSecondsEvenWhileBytesKeepComing)
{
    // 50 bytes, one every 400 ms: never silent for long, 20 s in all.
    Reply trickling(200, codeMessage);
    trickling.trickleMs = 400;
    s_api->setRoutes({}, trickling);
    try {
        kxtest::runTask(manager.requestTerminateRequest("S1", "D1", APIVersion::v2));
        ADD_FAILURE() << "the terminate call outlived its 15 s";
    } catch (const URLError &error) {
        EXPECT_EQ(error.code(), URLError::Code::timedOut);
    }
    EXPECT_TRUE(storage.saves.isEmpty());
}

} // namespace
