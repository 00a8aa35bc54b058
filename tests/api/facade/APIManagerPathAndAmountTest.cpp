// Path parameters stay one path segment whatever they hold, and amounts and prices cross
// the wire as JSON numbers with exactly their digits, both ways.

#include "api/base/APIClientError.h"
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

#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kx;
using kxtest::FakeWebApi;
using kxtest::Reply;

namespace {

const QByteArray codeMessage = R"({"status":true,"data":{"code":"0","message":""}})";
const QByteArray emptyPage = R"({"status":true,"data":[],"pagination":{"totalElements":0,"totalPages":0}})";

class APIManagerPathAndAmountTest : public kxtest::FakeApiSuite {
protected:
    void SetUp() override
    {
        FakeApiSuite::SetUp();
        manager.initialize(s_api->baseURL().toString(), "A1", "R1", *s_session, OSPlatform::macOS, false, storage);
    }

    kxtest::RecordingTokenStorage storage;
    APIManager manager;
};

using PathCall = std::function<QCoro::Task<void>(APIManager &, QString)>;
struct PathOperation {
    const char *name;
    PathCall call;
    QByteArray answer;
    QString before; // the path up to the parameter
    QString after; // the path after it
};

// Every call that puts a caller's text into its path.
const std::vector<PathOperation> &pathOperations()
{
    static const std::vector<PathOperation> operations = {
        { "service detail",
            [](APIManager &m, QString p) -> QCoro::Task<void> { co_await m.requestVPNDetail(p, APIVersion::v2); },
            R"({"status":true,"data":{"no":1,"subId":"x"}})", "/api/v2/app/service/", "" },
        { "payment detail",
            [](APIManager &m, QString p) -> QCoro::Task<void> { co_await m.requestPaymentDetail(p, APIVersion::v1); },
            R"({"status":true,"data":{"payStts":"waiting","ordId":"x","payMthd":"휴대폰","srvType":"static",
             "ordAmt":1,"ordQuan":1,"prdPrice":1}})",
            "/api/v1/history/payment/", "" },
        { "payment products",
            [](APIManager &m, QString p) -> QCoro::Task<void> {
                // A named record: GCC 12 destroys a braced temporary inside a co_await expression twice.
                const PaymentProductDataModel page { p, 1, 10, "s" };
                co_await m.requestPaymentProducts(page, APIVersion::v1);
            },
            emptyPage, "/api/v1/history/payment/", "/products" },
        { "order token",
            [](APIManager &m, QString p) -> QCoro::Task<void> { co_await m.requestOrderToken(p, APIVersion::v1); },
            R"({"status":false})", "/api/v1/appstore/ord/", "/exists" },
        { "member ID",
            [](APIManager &m, QString p) -> QCoro::Task<void> { co_await m.requestDuplicateID(p, APIVersion::v1); },
            R"({"status":false})", "/api/v1/user/", "/exists" },
        { "e-mail address",
            [](APIManager &m, QString p) -> QCoro::Task<void> { co_await m.requestDuplicateEmail(p, APIVersion::v1); },
            R"({"status":false})", "/api/v1/user/email/", "/exists" },
    };
    return operations;
}

TEST_F(APIManagerPathAndAmountTest, PathParametersArriveAsOneEncodedSegment)
{
    const auto &operations = pathOperations();
    const struct {
        QString parameter;
        QString encoded;
    } parameters[] = {
        { "../../admin", "..%2F..%2Fadmin" },
        { "a/b?c=1#d", "a%2Fb%3Fc%3D1%23d" },
        { "100%25 off", "100%2525%20off" },
        { "kim.lee+vpn@example.co.kr", "kim.lee%2Bvpn%40example.co.kr" },
        { "홍길동", "%ED%99%8D%EA%B8%B8%EB%8F%99" },
    };
    for (const auto &operation : operations) {
        for (const auto &p : parameters) {
            SCOPED_TRACE(std::string(operation.name) + " " + p.parameter.toStdString());
            s_api->clearLog();
            s_api->setRoutes({}, Reply { 200, operation.answer });
            ASSERT_NO_THROW(kxtest::runTask(operation.call(manager, p.parameter)));
            const auto sent = s_api->requests();
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.front().path, operation.before + p.encoded + operation.after);
            EXPECT_TRUE(sent.front().query.isEmpty() || operation.after == "/products");
            const QString &path = sent.front().path;
            ASSERT_TRUE(path.startsWith(operation.before) && path.endsWith(operation.after)) << path.toStdString();
            const QString segment
                = path.mid(operation.before.size(), path.size() - operation.before.size() - operation.after.size());
            EXPECT_EQ(QUrl::fromPercentEncoding(segment.toUtf8()), p.parameter);
        }
    }
}

TEST_F(APIManagerPathAndAmountTest, ParametersNamingNoSegmentOfTheirOwnAreRefusedBeforeSending)
{
    s_api->setRoutes({}, Reply { 200, R"({"status":true,"data":[]})" });
    for (const auto &operation : pathOperations()) {
        for (const QString parameter : { "", ".", ".." }) {
            SCOPED_TRACE(std::string(operation.name) + " '" + parameter.toStdString() + "'");
            try {
                kxtest::runTask(operation.call(manager, parameter));
                ADD_FAILURE() << "the call was made";
            } catch (const APIClientError &error) {
                EXPECT_EQ(error.errorCase(), APIClientError::Case::invalidPath);
            }
        }
    }
    EXPECT_EQ(s_api->requestCount(), 0);
}

TEST_F(APIManagerPathAndAmountTest, OrderAmountGoesOutWithExactlyItsDigits)
{
    for (const char *amount : { "9900", "12345678901234567.89", "1.50", "-0.000000000000000001" }) {
        SCOPED_TRACE(amount);
        s_api->clearLog();
        s_api->setRoutes({}, Reply { 200, R"({"status":true,"data":{"ordId":"O1"}})" });
        OrderDataModel order { "U-1", "S1", "P7", "O1", *Decimal::fromString(amount) };
        EXPECT_EQ(kxtest::runTask(manager.requestOrder(order, APIVersion::v1)).orderID, "O1");
        const QByteArray body = s_api->requests().front().body;
        EXPECT_TRUE(body.contains(QByteArray(R"("ordAmt":)") + amount + "}")) << body.toStdString();
        EXPECT_TRUE(body.contains(R"("prdCode":"P7")")) << body.toStdString();
    }
}

TEST_F(APIManagerPathAndAmountTest, PricesAndAmountsComeBackWithExactlyTheirDigits)
{
    s_api->setRoutes({}, Reply { 200, R"({"status":true,"data":[
        {"prdCode":1,"prdCnt":3,"prdPriceIos":12345678901234567.89,"prdDisc":0.10},
        {"prdCode":2,"prdCnt":1,"prdPriceIos":9900}]})" });
    const auto products = kxtest::runTask(
        manager.requestProductsInfo(ServiceProductType::staticVPN, VPNServicePaymentType::normal, APIVersion::v1));
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].price.toString(), "12345678901234567.89");
    EXPECT_EQ(products[0].discount.toString(), "0.10");
    EXPECT_EQ(products[1].price.toString(), "9900");
    EXPECT_TRUE(products[1].discount.isZero());

    s_api->setRoutes({}, Reply { 200, R"({"status":true,"data":[{"payStts":"partial_canceled","ordId":"O1",
        "payMthd":"카카오페이","srvType":"dynamic","payAmt":99999999999999999999.99,"regDate":"2026-01-01",
        "prdPrice":0.01}],"pagination":{"totalElements":1,"totalPages":1}})" });
    const auto page = kxtest::runTask(manager.requestPaymentList({ 0, 20, "" }, APIVersion::v1));
    ASSERT_EQ(page.data.size(), 1u);
    EXPECT_EQ(page.data[0].paymentAmount.toString(), "99999999999999999999.99");
    EXPECT_EQ(page.data[0].productPrice.toString(), "0.01");
    EXPECT_EQ(page.data[0].paymentStatus, PaymentStatus::partialCanceld);
    EXPECT_EQ(page.data[0].paymentMethod, PaymentMethod::kakaoPay);
}

} // namespace
