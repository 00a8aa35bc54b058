// Every endpoint record against the index of the web API: method, path and version rule,
// and the time-out its request is built with.

#include "api/endpoint/EndpointIndex.h"
#include "api/endpoints/app/AppInfoEndpoint.h"
#include "api/endpoints/app/AppVersionEndpoint.h"
#include "api/endpoints/errorreport/ErrorListEndpoint.h"
#include "api/endpoints/errorreport/ErrorReportEndpoint.h"
#include "api/endpoints/login/AccountInfoEndpoint.h"
#include "api/endpoints/login/LoginEndpoint.h"
#include "api/endpoints/membership/EmailDuplicateEndpoint.h"
#include "api/endpoints/membership/EmailVerificateCodeEndpoint.h"
#include "api/endpoints/membership/EmailVerificateEndpoint.h"
#include "api/endpoints/membership/IDDuplicateEndpoint.h"
#include "api/endpoints/membership/PasswordCheckEndpoint.h"
#include "api/endpoints/membership/PhoneVerificateCodeEndpoint.h"
#include "api/endpoints/membership/PhoneVerificateEndpoint.h"
#include "api/endpoints/membership/SignupEndpoint.h"
#include "api/endpoints/membership/UserCancelEndpoint.h"
#include "api/endpoints/notice/NoticeDetailEndpoint.h"
#include "api/endpoints/notice/NoticeListEndpoint.h"
#include "api/endpoints/order/OrderCancelEndpoint.h"
#include "api/endpoints/order/OrderCompleteEndpoint.h"
#include "api/endpoints/order/OrderEndpoint.h"
#include "api/endpoints/order/OrderTokenEndpoint.h"
#include "api/endpoints/order/ProductEndpoint.h"
#include "api/endpoints/payment/PaymentDetailEndpoint.h"
#include "api/endpoints/payment/PaymentListEndpoint.h"
#include "api/endpoints/payment/PaymentProductListEndpoint.h"
#include "api/endpoints/recovery/IDFindEndpoint.h"
#include "api/endpoints/recovery/IDsFindEndpoint.h"
#include "api/endpoints/recovery/PasswordIssueEndpoint.h"
#include "api/endpoints/recovery/PasswordResetEndpoint.h"
#include "api/endpoints/service/VPNDetailEndpoint.h"
#include "api/endpoints/service/VPNListEndpoint.h"
#include "api/endpoints/session/AssignResetEndpoint.h"
#include "api/endpoints/session/ConnectEndpoint.h"
#include "api/endpoints/session/RestartEndpoint.h"
#include "api/endpoints/session/TerminateEndpoint.h"
#include "api/endpoints/session/TerminateStatusEndpoint.h"
#include "api/endpoints/session/TerminatedEndpoint.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace kx;

namespace {

// The base has a path of its own, so the URL check further down shows that an endpoint's path is
// appended after /gateway and does not replace it.
const QUrl base("https://adm.example.com/gateway");
// Access and refresh tokens shared by all records that need authorisation; their values are not
// checked here.
const TokenModel tokens { "A", "R" };
// Every maker that takes a version passes v2, so an index entry whose rule is "callers" must come
// out under /api/v2.
const auto v = APIVersion::v2;

/// One record of each endpoint, made with version v2 and the path parameter "p" (or 15).
std::map<std::string, std::function<std::unique_ptr<Endpoint>()>> makers()
{
    // Captured by copy into the notice-list maker, so the lambda still holds a valid model after
    // makers() returns.
    SearchModel search;
    return {
        { "AppInfoEndpoint", [] { return std::make_unique<AppInfoEndpoint>(base, v); } },
        { "AppVersionEndpoint", [] { return std::make_unique<AppVersionEndpoint>(base, OSPlatform::macOS, v); } },
        { "ErrorReportEndpoint", [] { return std::make_unique<ErrorReportEndpoint>(base, ErrorDataModel {}, v); } },
        { "ErrorListEndpoint", [] { return std::make_unique<ErrorListEndpoint>(base, ErrorDataModel {}, v); } },
        { "IDFindEndpoint", [] { return std::make_unique<IDFindEndpoint>(base, IDFindDataModel { "n" }, v); } },
        { "IDsFindEndpoint",
            [] {
                return std::make_unique<IDsFindEndpoint>(base, IDsFindDataModel { "n", "c", 0, 1 }, v);
            } },
        { "PasswordIssueEndpoint",
            [] {
                return std::make_unique<PasswordIssueEndpoint>(base, PasswordIssueDataModel { "m", "n" }, v);
            } },
        { "PasswordResetEndpoint",
            [] {
                return std::make_unique<PasswordResetEndpoint>(base, PasswordIssueDataModel { "m", "n" }, v);
            } },
        { "LoginEndpoint",
            [] {
                // LoginEndpoint takes no version argument, so its path depends only on its own
                // index rule.
                return std::make_unique<LoginEndpoint>(base, LoginDataModel { "m", "p", OSPlatform::iOS });
            } },
        { "AccountInfoEndpoint", [] { return std::make_unique<AccountInfoEndpoint>(base, tokens, v); } },
        { "NoticeListEndpoint", [search] { return std::make_unique<NoticeListEndpoint>(base, search, v); } },
        { "NoticeDetailEndpoint", [] { return std::make_unique<NoticeDetailEndpoint>(base, 15, v); } },
        { "OrderEndpoint", [] { return std::make_unique<OrderEndpoint>(base, tokens, OrderDataModel {}, v); } },
        { "OrderCompleteEndpoint",
            [] { return std::make_unique<OrderCompleteEndpoint>(base, tokens, OrderCompleteDataModel {}, v); } },
        { "OrderCancelEndpoint",
            [] { return std::make_unique<OrderCancelEndpoint>(base, tokens, OrderCancelDataModel {}, v); } },
        { "OrderTokenEndpoint", [] { return std::make_unique<OrderTokenEndpoint>(base, tokens, "p", v); } },
        { "ProductEndpoint",
            [] {
                return std::make_unique<ProductEndpoint>(base, tokens,
                    ProductInfoDataModel(ServiceProductType::staticVPN, VPNServicePaymentType::normal), v);
            } },
        { "PaymentListEndpoint",
            [] { return std::make_unique<PaymentListEndpoint>(base, tokens, PaymentListDataModel {}, v); } },
        { "PaymentDetailEndpoint", [] { return std::make_unique<PaymentDetailEndpoint>(base, tokens, "p", v); } },
        { "PaymentProductListEndpoint",
            [] {
                return std::make_unique<PaymentProductListEndpoint>(
                    base, tokens, PaymentProductDataModel("p", 0, 1, ""), v);
            } },
        { "VPNListEndpoint", [] { return std::make_unique<VPNListEndpoint>(base, tokens, ServiceDataModel {}, v); } },
        { "VPNDetailEndpoint", [] { return std::make_unique<VPNDetailEndpoint>(base, tokens, "p", v); } },
        { "IDDuplicateEndpoint", [] { return std::make_unique<IDDuplicateEndpoint>(base, "p", v); } },
        { "EmailDuplicateEndpoint", [] { return std::make_unique<EmailDuplicateEndpoint>(base, "p", v); } },
        { "EmailVerificateEndpoint",
            [] { return std::make_unique<EmailVerificateEndpoint>(base, EmailVerificateDataModel("m", "e"), v); } },
        { "EmailVerificateCodeEndpoint",
            [] { return std::make_unique<EmailVerificateCodeEndpoint>(base, EmailVerificateCodeDataModel {}, v); } },
        { "PhoneVerificateEndpoint",
            [] { return std::make_unique<PhoneVerificateEndpoint>(base, PhoneVerificateDataModel("m", "p"), v); } },
        { "PhoneVerificateCodeEndpoint",
            [] { return std::make_unique<PhoneVerificateCodeEndpoint>(base, PhoneVerificateCodeDataModel {}, v); } },
        { "PasswordCheckEndpoint", [] { return std::make_unique<PasswordCheckEndpoint>(base, tokens, "pw", v); } },
        { "SignupEndpoint", [] { return std::make_unique<SignupEndpoint>(base, SignUpDataModel {}, v); } },
        { "UserCancelEndpoint", [] { return std::make_unique<UserCancelEndpoint>(base, tokens, "pw", v); } },
        { "TerminateEndpoint",
            [] {
                return std::make_unique<TerminateEndpoint>(base, tokens, SubIDDeviceDataModel { "s", "d" }, v);
            } },
        { "TerminateStatusEndpoint", [] { return std::make_unique<TerminateStatusEndpoint>(base, tokens, "s"); } },
        { "ConnectEndpoint",
            [] {
                return std::make_unique<ConnectEndpoint>(base, tokens, ConnectDataModel { "s", "ovpn" }, v);
            } },
        { "AssignResetEndpoint", [] { return std::make_unique<AssignResetEndpoint>(base, tokens, "s"); } },
        { "TerminatedEndpoint", [] { return std::make_unique<TerminatedEndpoint>(base, tokens, "s", v); } },
        { "RestartEndpoint",
            [] {
                return std::make_unique<RestartEndpoint>(base, tokens, SubIDDeviceDataModel { "s", "d" }, v);
            } },
    };
}

// The size check catches a maker for an endpoint that the index lacks, and the find catches an
// index entry that has no maker. Each record is then checked for path, method and time-out, both
// directly and through the URLRequest it builds.
TEST(EndpointRecordsTest, EveryRecordMatchesTheIndexAndCarriesItsTimeOut)
{
    const auto made = makers();
    ASSERT_EQ(made.size(), endpointIndex().size());
    for (const EndpointIndexEntry &entry : endpointIndex()) {
        SCOPED_TRACE(entry.name);
        const auto maker = made.find(entry.name);
        ASSERT_NE(maker, made.end());
        const auto endpoint = maker->second();

        // Known placeholders are replaced first, and then any other {name} becomes "p", matching
        // the arguments the makers pass. For example, a path like /notice/{no} turns into
        // /notice/15, and /x/{subId} into /x/p.
        QString suffix = QString::fromLatin1(entry.path);
        suffix.replace(QRegularExpression("\\{platform\\}"), "mac");
        suffix.replace(QRegularExpression("\\{no\\}"), "15");
        suffix.replace(QRegularExpression("\\{[A-Za-z]+\\}"), "p");
        QString expected;
        // "callers" puts the caller's version, here v2, in front; "alwaysV1" uses v1 whatever the
        // caller passed; "none" adds no version prefix.
        switch (entry.version) {
        case EndpointIndexEntry::VersionRule::callers:
            expected = "/api/v2" + suffix;
            break;
        case EndpointIndexEntry::VersionRule::alwaysV1:
            expected = "/api/v1" + suffix;
            break;
        case EndpointIndexEntry::VersionRule::none:
            expected = suffix;
            break;
        }
        EXPECT_EQ(endpoint->path().toStdString(), expected.toStdString());
        EXPECT_EQ(endpoint->method(), entry.method);
        EXPECT_EQ(endpoint->timeout(), entry.timeout);

        const URLRequest request = endpoint->asURLRequest();
        // The request URL keeps the base's /gateway path ahead of the endpoint path.
        EXPECT_EQ(request.url.path().toStdString(), ("/gateway" + expected).toStdString());
        // The index gives the time-out in seconds, possibly with a fraction; multiplying by 1000
        // and truncating to qint64 yields milliseconds, so 2.5 becomes 2500 ms.
        EXPECT_EQ(request.timeoutInterval, std::chrono::milliseconds(qint64(entry.timeout * 1000)));
        // The HTTP method on the wire is the upper-cased raw value of the index method.
        EXPECT_EQ(request.httpMethod, rawValue(entry.method).toUpper().toLatin1());
        EXPECT_EQ(request.value("Content-Type"), QString("application/json"));
        // A GET request must carry no body at all, which is different from carrying an empty one.
        if (entry.method == HTTPMethod::get) {
            EXPECT_FALSE(request.httpBody.has_value());
        }
    }
}

// Both records are built with v1, not v, which shows that their time-outs of 15 s and 3 s do not
// depend on the version passed in.
TEST(EndpointRecordsTest, TerminateWaitsLongerThanEveryOtherCall)
{
    const TerminateEndpoint terminate(base, tokens, SubIDDeviceDataModel { "s", "d" }, APIVersion::v1);
    EXPECT_EQ(terminate.asURLRequest().timeoutInterval, std::chrono::seconds(15));
    const TerminatedEndpoint terminated(base, tokens, "s", APIVersion::v1);
    EXPECT_EQ(terminated.asURLRequest().timeoutInterval, std::chrono::seconds(3));
}

TEST(EndpointRecordsTest, BodiesThatTheEndpointBuildsItself)
{
    const struct {
        const char *name;
        std::optional<QByteArray> body;
        QByteArray expected;
    } cases[] = {
        { "find ID, phone before e-mail before contact",
            IDFindEndpoint(base, IDFindDataModel { "n", "e", "p", "c" }, v).body(), R"({"mberNm":"n","phone":"p"})" },
        { "find ID, e-mail before contact",
            IDFindEndpoint(base, IDFindDataModel { "n", "e", std::nullopt, "c" }, v).body(),
            R"({"mberNm":"n","email":"e"})" },
        { "find ID, name alone", IDFindEndpoint(base, IDFindDataModel { "n" }, v).body(), R"({"mberNm":"n"})" },
        { "temporary password, phone wins",
            PasswordIssueEndpoint(base, PasswordIssueDataModel { "m", "n", "e", "p" }, v).body(),
            R"({"mberId":"m","mberNm":"n","contact":"p"})" },
        { "temporary password, no contact", PasswordIssueEndpoint(base, PasswordIssueDataModel { "m", "n" }, v).body(),
            R"({"mberId":"m","mberNm":"n"})" },
        { "password reset, both contacts",
            PasswordResetEndpoint(base, PasswordIssueDataModel { "m", "n", "e", "p" }, v).body(),
            R"({"mberNm":"n","mberId":"m","email":"e","phone":"p"})" },
        { "error list sends no report", ErrorListEndpoint(base, ErrorDataModel { "t" }, v).body(), "<none>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body.value_or("<none>").toStdString(), c.expected.toStdString());
    }
}

// An empty search still gives a present but empty query list, not nullopt. A full search lists its
// names in the endpoint's own order, with sort, size and page last, which is not the order the
// fields are set in.
TEST(EndpointRecordsTest, EmptyNoticeSearchHasAnEmptyQueryList)
{
    const NoticeListEndpoint endpoint(base, SearchModel {}, v);
    ASSERT_TRUE(endpoint.queryItem().has_value());
    EXPECT_TRUE(endpoint.queryItem()->isEmpty());

    const SearchModel full({
        .startDate = "2026-01-01",
        .endDate = "2026-02-01",
        .target = "title",
        .keyword = "점검",
        .page = 1,
        .size = 10,
        .sort = "regDate,desc",
    });
    QStringList names;
    const auto items = NoticeListEndpoint(base, full, v).queryItem();
    // value_or keeps a nullopt result from crashing the loop; it then shows up as a mismatch in
    // the joined names.
    for (const auto &item : items.value_or(QList<QueryItem> {}))
        names.append(item.name);
    EXPECT_EQ(names.join(",").toStdString(), "startDate,endDate,target,keyword,sort,size,page");
}

} // namespace
