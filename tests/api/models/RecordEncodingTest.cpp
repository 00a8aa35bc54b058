// The JSON forms the records write, and the raw values of their enumerations.

#include "api/endpoint/Endpoint.h"
#include "api/models/errorreport/ErrorInfoModel.h"
#include "api/models/login/AccountModel.h"
#include "api/models/login/LoginDataModel.h"
#include "api/models/membership/EmailVerificateDataModel.h"
#include "api/models/membership/SignUpDataModel.h"
#include "api/models/order/OrderCancelDataModel.h"
#include "api/models/order/OrderDataModel.h"
#include "api/models/order/ProductInfoModel.h"
#include "api/models/payment/PaymentMethod.h"
#include "api/models/payment/PaymentModel.h"
#include "api/models/payment/PaymentStatus.h"
#include "api/models/recovery/IDFindDataModel.h"
#include "api/models/recovery/IDsFindDataModel.h"
#include "api/models/recovery/PasswordIssueDataModel.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectDataModel.h"
#include "api/models/session/ConnectModel.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kx;

namespace {

template <typename T> std::string json(const T &record)
{
    return Endpoint::getBody(record).value_or("<none>").toStdString();
}

// Each row is compared as exact text, not as parsed JSON, so key order, missing keys and the
// spelling of every number count.
TEST(RecordEncodingTest, RecordsWriteTheirWireForm)
{
    // The arguments fill the fields in order, and the seventh (std::nullopt) is the phone
    // verification ID; the expected JSON leaves its key out, while the two flags after it are
    // written as "termsYn":true and "privacyYn":false.
    SignUpDataModel signUp { "m", "pw", "n", "e@x", "010", SignUpAuthType::email, std::nullopt, true, false };
    SignUpDataModel signUpZero = signUp;
    // A verification ID of 0 is still written ("phoneVerificationId":0), because presence decides
    // and not the value; the two flags reset just before drop their keys.
    signUpZero.phoneVerificationID = 0;
    signUpZero.isTerms.reset();
    signUpZero.isPrivacy.reset();
    SignUpDataModel signUpBare = signUpZero;
    // With all three optionals empty, only the six base keys are left.
    signUpBare.phoneVerificationID.reset();

    // The third field is empty and its key is missing from the expected JSON, while "contact" is
    // written.
    IDFindDataModel idFind { "n", "e@x", std::nullopt, "c" };
    OrderCancelDataModel cancelWithoutMessage;
    cancelWithoutMessage.orderID = "O1";
    // errorCode holds the raw text of userCancel, "USER_CANCELLED"; no message is set, and the
    // expected JSON has no key for one.
    cancelWithoutMessage.errorCode = rawValue(OrderCancelErrorCode::userCancel);

    // Only the member ID and the SMS flag are set; the expected JSON shows each other field
    // written with its default: empty strings, false and 0.
    AccountModel account;
    account.memberID = "m";
    account.isRecieveSMS = true;

    // The argument "x" appears nowhere in the expected JSON, so that field is not written; true
    // and false come out as "serviceEndedYn" and "hasUnpaidOrder".
    const ServiceModel service(7, "S", "static", "1.1.1.1", "e", "x", ServiceConnectType::connected, true, "r", false);
    // The decimal is written as given, with its trailing zero (9900.50), and Decimal(0) as 0; the
    // method's value is written as its raw text.
    const PaymentModel payment("O1", "O1", ServiceProductType::ticket, *Decimal::fromString("9900.50"),
        PaymentStatus::allCanceled, PaymentMethod::naverPay, Decimal(0), "KRW", "d");

    // The order row's 12345678901234567.89 has 19 significant digits, more than a double holds, so
    // its exact text shows amounts written without passing through floating point.
    const struct {
        const char *name;
        std::string written;
        std::string expected;
    } cases[] = {
        { "sign-up", json(signUp),
            R"({"mberId":"m","mberPw":"pw","mberNm":"n","email":"e@x","phone":"010","authType":"email",)"
            R"("termsYn":true,"privacyYn":false})" },
        { "sign-up with verification 0", json(signUpZero),
            R"({"mberId":"m","mberPw":"pw","mberNm":"n","email":"e@x","phone":"010","authType":"email",)"
            R"("phoneVerificationId":0})" },
        { "sign-up bare", json(signUpBare),
            R"({"mberId":"m","mberPw":"pw","mberNm":"n","email":"e@x","phone":"010","authType":"email"})" },
        { "password issue by e-mail", json(PasswordIssueDataModel { "m", "n", "e@x", std::nullopt }),
            R"({"mberNm":"n","mberId":"m","email":"e@x"})" },
        { "e-mail verification", json(EmailVerificateDataModel("member01", "e@x")),
            R"({"email":"e@x","memberID":"member01"})" },
        { "find ID", json(idFind), R"({"mberNm":"n","email":"e@x","contact":"c"})" },
        { "find IDs", json(IDsFindDataModel { "n", "c", 1, 20 }),
            R"({"mberNm":"n","contact":"c","page":1,"size":20})" },
        { "login", json(LoginDataModel { "m", "pw", OSPlatform::macOS }), R"({"mberId":"m","mberPw":"pw"})" },
        { "connect without device", json(ConnectDataModel { "S", "ovpn", OSPlatform::iOS, std::nullopt }),
            R"({"subId":"S","type":"ovpn","appType":"ios"})" },
        { "connection details", json(ConnectModel { "i", "s", "a", "p", "c" }),
            R"({"pip":"i","sip":"s","aid":"a","apw":"p","cert":"c"})" },
        { "order", json(OrderDataModel { "U", "S", "7", "O", *Decimal::fromString("12345678901234567.89") }),
            R"({"uuid":"U","subId":"S","prdCode":"7","ordId":"O","ordAmt":12345678901234567.89})" },
        { "order cancel without message", json(cancelWithoutMessage),
            R"({"ordId":"O1","errorCode":"USER_CANCELLED"})" },
        { "product", json(ProductInfoModel { 3, 30, *Decimal::fromString("12900.00"), Decimal(0) }),
            R"({"prdCode":3,"prdCnt":30,"prdDisc":0,"prdPriceIos":12900.00})" },
        { "account", json(account),
            R"({"mberId":"m","mberNm":"","email":"","phone":"","smsRcvYn":true,"mailRcvYn":false,"point":0,)"
            R"("ipTicket":0,"useSvCnt":0,"expSvCnt":0})" },
        { "service", json(service),
            R"({"subId":"S","srvType":"static","pubIp":"1.1.1.1","regDate":"r","serviceEndedYn":true,"no":7,)"
            R"("endDate":"e","connectType":"connected","hasUnpaidOrder":false})" },
        { "payment", json(payment),
            R"({"ordId":"O1","srvType":"ticket","prdPrice":9900.50,"payStts":"all_canceled","payMthd":"네이버페이",)"
            R"("payAmt":0,"currency":"KRW","regDate":"d"})" },
    };
    // SCOPED_TRACE puts the row's name into any failure message, and EXPECT_EQ lets the rows after
    // a failure still run.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.expected);
    }
}

// Two records made the same way must not share their identifier.
TEST(RecordEncodingTest, ErrorInfoWritesAnIdentifierThatIsNewForEveryRecord)
{
    const ErrorInfoModel a, b;
    const std::string written = json(a);
    // A position of 0 means the JSON starts with the five empty strings and the opening of the
    // "id" value; the UUID text after that changes with each run, so it is checked apart.
    EXPECT_EQ(written.find(R"({"subId":"","protocol":"","srvType":"","pubIp":"","regDate":"","id":")"), 0u);
    // The identifier is written without braces and in upper case; the check only asks that this
    // text appears somewhere in the JSON.
    EXPECT_NE(written.find(a.id.toString(QUuid::WithoutBraces).toUpper().toStdString()), std::string::npos);
    // Two default-constructed records differ, so each construction makes its own identifier.
    EXPECT_NE(a.id, b.id);
}

// fromRawValue returns an empty optional for any text that is not exactly a raw value: case counts
// ("user_cancelled", "EMAIL", "Connected" miss), and the empty string matches nothing.
TEST(RecordEncodingTest, RawValuesMatchExactly)
{
    const struct {
        const char *text;
        std::function<bool()> matches;
        bool expected;
    } cases[] = {
        { "USER_CANCELLED", [] { return fromRawValue<OrderCancelErrorCode>(QString("USER_CANCELLED")).has_value(); },
            true },
        { "user_cancelled", [] { return fromRawValue<OrderCancelErrorCode>(QString("user_cancelled")).has_value(); },
            false },
        { "none", [] { return fromRawValue<SignUpAuthType>(QString("none")) == SignUpAuthType::none; }, true },
        { "EMAIL", [] { return fromRawValue<SignUpAuthType>(QString("EMAIL")).has_value(); }, false },
        { "", [] { return fromRawValue<SignUpAuthType>(QString("")).has_value(); }, false },
        { "partial_canceled",
            [] { return fromRawValue<PaymentStatus>(QString("partial_canceled")) == PaymentStatus::partialCanceld; },
            true },
        { "ticket", [] { return fromRawValue<ServiceProductType>(QString("ticket")) == ServiceProductType::ticket; },
            true },
        { "billing",
            [] { return fromRawValue<VPNServicePaymentType>(QString("billing")) == VPNServicePaymentType::billing; },
            true },
        { "Connected", [] { return fromRawValue<ServiceConnectType>(QString("Connected")).has_value(); }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Each row's lambda runs only here, so an exception from a lookup is reported under that
        // row's trace name.
        EXPECT_EQ(c.matches(), c.expected);
    }
}

} // namespace
