// Damaged answers that hold a password, a private key and a token: no error text, debug
// dump or error report made from the failure may repeat any of them.

#include "api/base/APIClientError.h"
#include "api/envelope/BodyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"
#include "platform/async/ErrorText.h"
#include "tests/api/facade/FakeApiSuite.h"
#include "tests/api/facade/RecordingTokenStorage.h"
#include "tests/fakeapi/FakeWebApi.h"
#include "tests/support/RunTask.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::Reply;

namespace {

const char *const secrets[]
    = { "hunter2-pass", "PRIVATE KEY", "MIIEvQIBADAN", "eyJhbGciOiJIUzI1NiJ9", "tok-in-header" };

class APIManagerSecretsTest : public kxtest::FakeApiSuite {
protected:
    void SetUp() override
    {
        FakeApiSuite::SetUp();
        manager.initialize(s_api->baseURL().toString(), "A1", "R1", *s_session, OSPlatform::macOS, true, storage);
    }

    kxtest::RecordingTokenStorage storage;
    APIManager manager;
};

/// Every text a failure leads to: its own, those of the errors it wraps.
QStringList errorTexts(std::exception_ptr failure)
{
    QStringList texts { describeError(failure) };
    try {
        std::rethrow_exception(failure);
    } catch (const APIClientError &error) {
        texts << QString::fromUtf8(error.what()) << describeError(error.underlyingError()) << error.field()
              << error.reason();
    } catch (...) { }
    return texts;
}

TEST_F(APIManagerSecretsTest, DamagedAnswersLeaveNoSecretInAnyText)
{
    using Call = std::function<QCoro::Task<void>(APIManager &)>;
    const Call connect = [](APIManager &m) -> QCoro::Task<void> {
        co_await m.requestConnectInfo("ovpn", "S1", std::nullopt, APIVersion::v2);
    };
    const Call detail = [](APIManager &m) -> QCoro::Task<void> { co_await m.requestVPNDetail("S1", APIVersion::v2); };
    const struct {
        const char *name;
        Call call;
        QByteArray body;
        // Members that are no secret by name are printed by the debug dump as they are.
        bool dumpMasks = true;
    } cases[] = {
        { "cut inside the certificate", connect,
            R"({"status":true,"data":{"pip":"1.2.3.4","sip":"5.6.7.8","aid":"u","apw":"hunter2-pass",)"
            R"("cert":"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADAN)" },
        { "bad byte in the password", connect,
            "{\"status\":true,\"data\":{\"pip\":\"1.2.3.4\",\"apw\":\"hunter2-pass\xff\",\"cert\":\"c\"}}" },
        { "stray word after a token", detail,
            R"({"status":true,"data":{"no":1,"subId":"S1","token":"eyJhbGciOiJIUzI1NiJ9" hunter2-pass}})" },
        { "bad number beside the key", connect,
            R"({"status":true,"data":{"cert":"-----BEGIN PRIVATE KEY-----MIIEvQIBADAN","apw":"hunter2-pass","n":01}})" },
        { "password where a kind is expected", detail,
            R"({"status":true,"data":{"no":1,"subId":"S1","connectType":"hunter2-pass"}})", false },
        { "password member of the wrong kind", connect,
            R"({"status":true,"data":{"pip":"1.2.3.4","sip":"5.6.7.8","aid":"u","apw":["hunter2-pass"],"cert":"c"}})" },
        { "password where a number is expected", detail, R"({"status":true,"data":{"no":"hunter2-pass","subId":"S1"}})",
            false },
        { "number too big beside the password", detail,
            R"({"status":true,"data":{"no":1e999,"subId":"S1","apw":"hunter2-pass"}})" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s_api->clearLog();
        s_api->setRoutes({}, Reply { 200, c.body, { { "Authorization", "tok-in-header" } } });
        testing::internal::CaptureStdout();
        std::exception_ptr failure;
        try {
            kxtest::runTask(c.call(manager));
        } catch (...) {
            failure = std::current_exception();
        }
        const QString dumps = QString::fromStdString(testing::internal::GetCapturedStdout());
        ASSERT_TRUE(failure) << "the damaged answer was accepted";
        QStringList texts = errorTexts(failure);

        // The report the connect flow sends for a failure carries the error's text.
        s_api->setRoutes({}, Reply { 200, "" });
        testing::internal::CaptureStdout();
        kxtest::runTask(
            manager.requestErrorReport("E-CONNECT", describeError(failure), "S1", "ovpn", "static", APIVersion::v1));
        texts << QString::fromStdString(testing::internal::GetCapturedStdout());
        const auto sent = s_api->requests();
        ASSERT_FALSE(sent.isEmpty());
        texts << QString::fromUtf8(sent.back().body);

        EXPECT_TRUE(dumps.contains("🔵 Response")) << dumps.toStdString();
        if (c.dumpMasks)
            texts << dumps;
        for (const QString &text : texts) {
            for (const char *secret : secrets)
                EXPECT_FALSE(text.contains(QString::fromUtf8(secret))) << secret << " in: " << text.toStdString();
        }
    }
}

} // namespace
