// Error reports: the exact texts each kind sends, and that a report never fails its caller.

#include "api/endpoint/Endpoint.h"
#include "api/facade/APIManager.h"
#include "api/models/errorreport/ErrorDataModel.h"
#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/service/ServiceModel.h"
#include "tests/api/facade/FakeApiSuite.h"
#include "tests/api/facade/RecordingTokenStorage.h"
#include "tests/fakeapi/FakeWebApi.h"
#include "tests/support/RunTask.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

using namespace kx;
using kxtest::FakeWebApi;
using kxtest::Reply;

namespace {

class APIManagerErrorReportTest : public kxtest::FakeApiSuite {
protected:
    void SetUp() override
    {
        FakeApiSuite::SetUp();
        s_api->setRoutes({}, Reply { 200 });
    }

    kxtest::RecordingTokenStorage storage { "A1", "R1" };
};

ServiceModel serviceOfKind(const QString &kind)
{
    return ServiceModel(3, "S-record", kind, "1.1.1.1", "", "normal", ServiceConnectType::connected, false, "", false);
}

TEST_F(APIManagerErrorReportTest, EachKindSendsItsTypeAndMessage)
{
    struct Case {
        const char *name;
        ErrorReportType type;
        OSPlatform platform;
        const char *body;
    } cases[] = {
        { "terminateFail", ErrorReportType::terminateFail("not in the report"), OSPlatform::macOS,
            R"({"errorType":"Terminate Fail","errorMessage":"Terminate API is failed.","os":"mac"})" },
        { "serviceInfo", ErrorReportType::serviceInfo(serviceOfKind("static")), OSPlatform::macOS,
            R"({"errorType":"Service Info","errorMessage":"Unknown service type.","os":"mac"})" },
        { "connectRetryMax", ErrorReportType::connectRetryMax("S1", "ikev2", "2.2.2.2"), OSPlatform::iOS,
            R"({"subId":"S1","protocol":"ikev2","pubIp":"2.2.2.2","errorType":"Connect Retry Max",
             "errorMessage":"Maximum reconnection attempts reached.","os":"ios"})" },
        { "connectRetryMax without public IP", ErrorReportType::connectRetryMax("S1", "ovpn", std::nullopt),
            OSPlatform::macOS,
            R"({"subId":"S1","protocol":"ovpn","errorType":"Connect Retry Max",
             "errorMessage":"Maximum reconnection attempts reached.","os":"mac"})" },
        { "tokenInvaild", ErrorReportType::tokenInvaild(), OSPlatform::macOS,
            R"({"errorType":"Token Invaild","errorMessage":"The token has expired.","os":"mac"})" },
        { "connectInfo", ErrorReportType::connectInfo(), OSPlatform::macOS,
            R"({"errorType":"Connect Info","errorMessage":"No connection information available.","os":"mac"})" },
        { "connectProfile", ErrorReportType::connectProfile(), OSPlatform::macOS,
            R"({"errorType":"Connect Profile","errorMessage":"Failed to load profile during connection","os":"mac"})" },
        { "vpnNEVPNErrorDomain", ErrorReportType::vpnNEVPNErrorDomain(), OSPlatform::macOS,
            R"({"errorType":"NEVPNErrorDomain","errorMessage":"An error occurred in the NEVPNErrorDomain.","os":"mac"})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s_api->clearLog();
        APIManager m;
        m.initialize(s_api->baseURL().toString(), "A1", "R1", *s_session, c.platform, false, storage);
        kxtest::runTask(m.requestErrorReport(c.type, APIVersion::v1));
        const auto sent = s_api->requests();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.front().path, "/api/v1/app/error");
        EXPECT_EQ(nlohmann::json::parse(sent.front().body.toStdString()), nlohmann::json::parse(c.body))
            << sent.front().body.toStdString();
        EXPECT_EQ(sent.front().header("Authorization"), std::nullopt);
        EXPECT_EQ(sent.front().header("QOVA-RT"), std::nullopt);
    }
}

TEST_F(APIManagerErrorReportTest, ServiceFormTakesKindAndAddressFromTheRecordAndSubIDFromTheArgument)
{
    struct Case {
        const char *kind;
        const char *srvType;
    } cases[] = { { "dynamic", "dynamic" }, { "static", "static" }, { "Dynamic", "" }, { "", "" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        s_api->clearLog();
        APIManager m;
        m.initialize(s_api->baseURL().toString(), "A1", "R1", *s_session, OSPlatform::macOS, false, storage);
        kxtest::runTask(m.requestErrorReport(
            "Connect Info", "Connect Info is null", serviceOfKind(c.kind), "ovpn", "S-argument", APIVersion::v1));
        const auto body = nlohmann::json::parse(s_api->requests().front().body.toStdString());
        EXPECT_EQ(body["srvType"], c.srvType);
        EXPECT_EQ(body["subId"], "S-argument");
        EXPECT_EQ(body["pubIp"], "1.1.1.1");
        EXPECT_FALSE(body.contains("deviceName"));
        EXPECT_FALSE(body.contains("errorCode"));
    }
}

TEST_F(APIManagerErrorReportTest, MembersAreWrittenInTheirFixedOrder)
{
    ErrorDataModel report;
    report.errorType = "T";
    report.errorCode = "C";
    report.errorMessage = "M";
    report.subID = "S";
    report.os = OSPlatform::macOS;
    report.vpnProtocol = "P";
    report.deviceName = "D";
    report.serviceType = "";
    report.publicIP = "I";
    EXPECT_EQ(Endpoint::getBody(report).value_or(""),
        R"({"subId":"S","protocol":"P","srvType":"","pubIp":"I","errorType":"T","errorCode":"C",)"
        R"("errorMessage":"M","os":"mac","deviceName":"D"})");
    EXPECT_EQ(Endpoint::getBody(ErrorDataModel {}).value_or(""), "{}");
}

TEST_F(APIManagerErrorReportTest, AReportNeverFailsItsCaller)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char *name;
        bool initialize;
        QString baseURL;
        Reply answer;
        bool sent;
    } cases[] = {
        { "before initialize", false, {}, Reply { 200 }, false },
        { "answer 500", true, s_api->baseURL().toString(), Reply { 500, R"({"status":false})" }, true },
        { "answer 401 with no way to renew", true, s_api->baseURL().toString(), Reply { 401 }, true },
        { "closed port", true, QStringLiteral("https://127.0.0.1:%1").arg(closedPort), Reply { 200 }, false },
        { "base URL not a URL", true, QStringLiteral("not a url"), Reply { 200 }, false },
        { "answer not JSON", true, s_api->baseURL().toString(), Reply { 200, "<html>" }, true },
    };
    for (const Case &c : cases) {
        for (bool debug : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (debug ? " debug" : ""));
            s_api->clearLog();
            s_api->setRoutes({}, c.answer);
            kxtest::RecordingTokenStorage empty;
            APIManager m;
            if (c.initialize)
                m.initialize(c.baseURL, std::nullopt, std::nullopt, *s_session, OSPlatform::macOS, debug, empty);
            testing::internal::CaptureStdout();
            EXPECT_NO_THROW(kxtest::runTask(m.requestErrorReport(ErrorReportType::connectInfo(), APIVersion::v1)));
            EXPECT_NO_THROW(
                kxtest::runTask(m.requestErrorReport("E1", "boom", "S1", "ovpn", "static", APIVersion::v1)));
            const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
            EXPECT_EQ(s_api->requestCount(), c.sent ? 2 : 0);
            const auto reportLines = printed.split('\n').filter(QStringLiteral("[ErrorReport]"));
            const bool fails = c.answer.status != 200 || !c.sent;
            EXPECT_EQ(reportLines.size(), debug && c.initialize && fails ? 2 : 0) << printed.toStdString();
            if (!debug) {
                EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
            }
        }
    }
}

} // namespace
