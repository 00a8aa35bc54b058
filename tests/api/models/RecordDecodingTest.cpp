// Reading every answer record: present, missing, null and wrong-kind members, fall-backs,
// "Y"/"N" flags, enumerations and the exact failure texts.

#include "api/base/APIClientError.h"
#include "api/json/JsonDecoder.h"
#include "api/models/app/AppInfoModel.h"
#include "api/models/app/AppVersionModel.h"
#include "api/models/errorreport/ErrorInfoModel.h"
#include "api/models/errorreport/ErrorModel.h"
#include "api/models/login/AccountModel.h"
#include "api/models/membership/SignUpDataModel.h"
#include "api/models/notice/NoticeDetailModel.h"
#include "api/models/notice/NoticeModel.h"
#include "api/models/order/OrderCompleteModel.h"
#include "api/models/order/OrderModel.h"
#include "api/models/order/ProductInfoModel.h"
#include "api/models/payment/PaymentDetailModel.h"
#include "api/models/payment/PaymentModel.h"
#include "api/models/payment/PaymentProductModel.h"
#include "api/models/recovery/IDsFindModel.h"
#include "api/models/recovery/KCBAuthResponse.h"
#include "api/models/service/ServiceDetailModel.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

using namespace kx;

namespace {

// The text() overloads turn a decoded member into a string for comparison. A plain QString prints
// as is, so an empty string shows as nothing. An absent optional prints "-", which keeps "absent"
// and "empty" apart in the expected strings.
std::string text(const QString &value)
{
    return value.toStdString();
}

std::string text(const std::optional<QString> &value)
{
    return value ? value->toStdString() : "-";
}

// RawValueEnum members print their raw wire text through rawValueView, for example macOS as "mac".
template <RawValueEnum E> std::string text(const std::optional<E> &value)
{
    return value ? std::string(rawValueView(*value)) : "-";
}

template <RawValueEnum E> std::string text(E value)
{
    return std::string(rawValueView(value));
}

/// Decodes `json` as T and describes the record, or names the failure:
/// "failed <field>: <reason>", "invalidData", or "plain <kind>" for the decoder's own errors.
template <typename T>
std::string decodeAs(const std::string &json, const std::function<std::string(const T &)> &describe)
{
    // Any of three outcomes becomes one string so each case is a single equality check. A decoded
    // record gives the describe text; a safe-read failure gives "failed <key>: <reason>"; a
    // plain-read failure gives "plain <kind>".
    try {
        return describe(JsonDecoder::decodeBody<T>(QByteArray::fromStdString(json)));
    } catch (const APIClientError &error) {
        if (error.errorCase() == APIClientError::Case::decodingFailed)
            return "failed " + error.field().toStdString() + ": " + error.reason().toStdString();
        // Other APIClientError cases print just their name, for example "invalidData".
        return APIClientError::caseName(error.errorCase());
    } catch (const JsonDecodingError &error) {
        static const char *const kinds[] = { "typeMismatch", "valueNotFound", "keyNotFound", "dataCorrupted" };
        // The array is indexed by the kind's integer value, so its order has to follow the
        // declaration order of JsonDecodingError's kinds.
        return std::string("plain ") + kinds[int(error.kind())];
    }
}

struct Case {
    const char *name;
    std::function<std::string()> run;
    std::string expected;
};

template <typename T>
Case make(const char *name, std::string json, std::function<std::string(const T &)> describe, std::string expected)
{
    // json and describe are captured by copy, so the closure outlives make's arguments. The
    // closure also hides T, so cases for different records fit in one vector.
    return { name, [json, describe] { return decodeAs<T>(json, describe); }, std::move(expected) };
}

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        // Names the failing case in gtest's output. EXPECT_EQ lets the remaining cases run after a
        // mismatch.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

std::string describeService(const ServiceModel &s)
{
    std::ostringstream out;
    // id() is printed beside no: the cases expect the two to agree, for example "id=7 no=7".
    // Booleans stream as 0 or 1.
    out << "id=" << s.id() << " no=" << s.no << " sub=" << text(s.subID) << " kind=" << text(s.serviceType)
        << " ip=" << text(s.publicIP) << " end=" << text(s.endDate) << " pay=" << text(s.payType)
        << " state=" << text(s.connectType) << " ended=" << s.isEndService << " reg=" << text(s.registDate)
        << " unpaid=" << s.hasUnpaidOrder;
    return out.str();
}

TEST(RecordDecodingTest, ConnectionDetails)
{
    // All five members are required text. Reads stop at the first fault, so {"pip":1} reports
    // pip's wrong kind, not the missing sip. Data from an error envelope fails on the first key,
    // pip.
    auto d = [](const ConnectModel &m) {
        return text(m.publicIP) + "|" + text(m.serverIP) + "|" + text(m.accessID) + "|" + text(m.accessPassword) + "|"
            + text(m.cert);
    };
    runCases({
        make<ConnectModel>("complete", R"({"pip":"1.2.3.4","sip":"5.6.7.8","aid":"u","apw":"p","cert":"c"})", d,
            "1.2.3.4|5.6.7.8|u|p|c"),
        make<ConnectModel>("missing pip", R"({"sip":"s","aid":"u","apw":"p","cert":"c"})", d, "failed pip: 키 없음"),
        make<ConnectModel>(
            "null sip", R"({"pip":"i","sip":null,"aid":"u","apw":"p","cert":"c"})", d, "failed sip: String null 값"),
        make<ConnectModel>(
            "number aid", R"({"pip":"i","sip":"s","aid":5,"apw":"p","cert":"c"})", d, "failed aid: String 타입 불일치"),
        make<ConnectModel>("first bad member decides", R"({"pip":1})", d, "failed pip: String 타입 불일치"),
        make<ConnectModel>("error envelope data", R"({"code":"E1","message":"m"})", d, "failed pip: 키 없음"),
    });
}

TEST(RecordDecodingTest, ClientInformation)
{
    // termsOfUse and privacyPolicy are both required; a missing pp fails with its key.
    auto info = [](const AppInfoModel &m) { return text(m.termsOfUse) + "|" + text(m.privacyPolicy); };
    auto version = [](const AppVersionModel &m) {
        return text(m.platform) + "|" + text(m.fileName) + "|" + text(m.version) + "|" + text(m.filePath);
    };
    // platform must be present and non-null text, but text outside the cases ("MAC") gives no
    // platform ("-") instead of failing. fileName and filePath are optional: null is accepted, a
    // number is not.
    runCases({
        make<AppInfoModel>("complete", R"({"tos":"t","pp":"p"})", info, "t|p"),
        make<AppInfoModel>("missing pp", R"({"tos":"t"})", info, "failed pp: 키 없음"),
        make<AppVersionModel>("mac without files", R"({"platform":"mac","version":"2.1.0"})", version, "mac|-|2.1.0|-"),
        make<AppVersionModel>("ios with files",
            R"({"platform":"ios","fileName":"k.zip","version":"2","filePath":"https://u/f"})", version,
            "ios|k.zip|2|https://u/f"),
        make<AppVersionModel>("unknown platform", R"({"platform":"MAC","version":"2"})", version, "-|-|2|-"),
        make<AppVersionModel>("missing platform", R"({"version":"2"})", version, "failed platform: 키 없음"),
        make<AppVersionModel>(
            "null platform", R"({"platform":null,"version":"2"})", version, "failed platform: String null 값"),
        make<AppVersionModel>("missing version", R"({"platform":"mac"})", version, "failed version: 키 없음"),
        make<AppVersionModel>(
            "null file path", R"({"platform":"mac","version":"2","filePath":null})", version, "mac|-|2|-"),
        make<AppVersionModel>("number file name", R"({"platform":"mac","fileName":1,"version":"2"})", version,
            "failed fileName: String 타입 불일치"),
    });
}

TEST(RecordDecodingTest, Services)
{
    // Stored in a std::function because make takes one and cannot deduce T from a plain function
    // name.
    std::function<std::string(const ServiceModel &)> d = describeService;
    // With only no and subId, the rest fall back: kind and pay show "-", ip, end and reg are
    // empty, state is disconnected, and both flags are 0. The same fallbacks apply for null and
    // for srvType/payType text outside their cases. An unknown connectType is not given a
    // fallback; it fails as invalidData. A top-level array fails in a plain read (typeMismatch),
    // before any safe read.
    runCases({
        make<ServiceModel>("bare", R"({"no":7,"subId":"S1"})", d,
            "id=7 no=7 sub=S1 kind=- ip= end= pay=- state=disconnected ended=0 reg= unpaid=0"),
        make<ServiceModel>("complete",
            R"({"no":8,"subId":"S2","srvType":"dynamic","pubIp":"1.1.1.1","endDate":"2026-12-31",
                               "payType":"billing","connectType":"connected","serviceEndedYn":"Y",
                               "regDate":"2026-01-01","hasUnpaidOrder":true})",
            d,
            "id=8 no=8 sub=S2 kind=dynamic ip=1.1.1.1 end=2026-12-31 pay=billing state=connected "
            "ended=1 reg=2026-01-01 unpaid=1"),
        make<ServiceModel>("kinds outside their cases",
            R"({"no":1,"subId":"S","srvType":"Dynamic","payType":"monthly"})", d,
            "id=1 no=1 sub=S kind=- ip= end= pay=- state=disconnected ended=0 reg= unpaid=0"),
        make<ServiceModel>("nulls fall back",
            R"({"no":1,"subId":"S","srvType":null,"pubIp":null,"connectType":null,
                               "serviceEndedYn":null,"hasUnpaidOrder":null})",
            d, "id=1 no=1 sub=S kind=- ip= end= pay=- state=disconnected ended=0 reg= unpaid=0"),
        make<ServiceModel>("lower-case y", R"({"no":1,"subId":"S","serviceEndedYn":"y"})", d,
            "id=1 no=1 sub=S kind=- ip= end= pay=- state=disconnected ended=0 reg= unpaid=0"),
        make<ServiceModel>(
            "unknown connection state", R"({"no":1,"subId":"S","connectType":"online"})", d, "invalidData"),
        make<ServiceModel>("missing sub-ID", R"({"no":1})", d, "failed subId: 키 없음"),
        make<ServiceModel>("text number", R"({"no":"1","subId":"S"})", d, "failed no: Int 타입 불일치"),
        make<ServiceModel>("flag as boolean", R"({"no":1,"subId":"S","serviceEndedYn":true})", d,
            "failed serviceEndedYn: String 타입 불일치"),
        make<ServiceModel>("unpaid as text", R"({"no":1,"subId":"S","hasUnpaidOrder":"Y"})", d,
            "failed hasUnpaidOrder: Bool 타입 불일치"),
        make<ServiceModel>("not an object", R"(["no"])", d, "plain typeMismatch"),
        make<ServiceDetailModel>(
            "twin reads alike", R"({"no":3,"subId":"S","srvType":"static","serviceEndedYn":"Y"})",
            [](const ServiceDetailModel &m) {
                // ServiceDetailModel is expected to read like ServiceModel: "Y" gives 1, and the
                // missing connectType gives disconnected.
                return text(m.subID) + "|" + text(m.serviceType) + "|" + std::to_string(m.isEndService) + "|"
                    + text(m.connectType);
            },
            "S|static|1|disconnected"),
    });
    // The constructor converts text as the decoder does: "dynamic" becomes dynamicVPN, while
    // "BILLING" is not exact lower case and leaves payType empty.
    const ServiceModel made(5, "S", "dynamic", "", "", "BILLING", ServiceConnectType::connected, false, "", false);
    EXPECT_EQ(made.id(), 5);
    EXPECT_EQ(made.serviceType, VPNServiceType::dynamicVPN);
    EXPECT_EQ(made.payType, std::nullopt);
}

TEST(RecordDecodingTest, Notices)
{
    // A row needs no, title and regDate. regAdmId falls back to empty and views to 0, but views
    // given as text fails.
    auto row = [](const NoticeModel &m) {
        return std::to_string(m.id()) + "|" + text(m.title) + "|" + text(m.adminID) + "|" + std::to_string(m.views)
            + "|" + text(m.registDate);
    };
    // Attachments print as name:size:url; for an empty object {} all three show "-". Neighbours
    // print as id/title/views, with views falling back to 0 as in "14/p/0".
    auto detail = [](const NoticeDetailModel &m) {
        std::string files;
        for (const auto &f : m.fileInfos)
            files
                += text(f.fileName) + ":" + (f.fileSize ? std::to_string(*f.fileSize) : "-") + ":" + text(f.url) + ";";
        auto neighbour = [](const std::optional<NoticeSimpleModel> &n) {
            return n ? std::to_string(n->id()) + "/" + text(n->title) + "/" + std::to_string(n->views) : "-";
        };
        return text(m.title) + "|" + text(m.adminID) + "|" + std::to_string(m.views) + "|" + files + "|"
            + neighbour(m.preNotiData) + "|" + neighbour(m.nextNotiData);
    };
    // content is required yet not printed, so only its absence shows, as a failure. A neighbour
    // that lacks its title fails with the inner key "title".
    runCases({
        make<NoticeModel>(
            "bare row", R"({"no":15,"title":"점검","regDate":"2026-01-01"})", row, "15|점검||0|2026-01-01"),
        make<NoticeModel>(
            "full row", R"({"no":2,"title":"t","regAdmId":"admin","views":9,"regDate":"d"})", row, "2|t|admin|9|d"),
        make<NoticeModel>("missing regDate", R"({"no":2,"title":"t"})", row, "failed regDate: 키 없음"),
        make<NoticeModel>(
            "views as text", R"({"no":2,"title":"t","views":"9","regDate":"d"})", row, "failed views: Int 타입 불일치"),
        make<NoticeDetailModel>(
            "bare detail", R"({"title":"t","regDate":"d","content":"<p>c</p>"})", detail, "t||0||-|-"),
        make<NoticeDetailModel>("null attachments and neighbour",
            R"({"title":"t","regDate":"d","content":"c","fileInfos":null,"preNotiData":null})", detail, "t||0||-|-"),
        make<NoticeDetailModel>("attachments and neighbours",
            R"({"title":"t","regDate":"d","content":"c","fileInfos":[{"fileName":"a.pdf",
                                    "fileSize":10,"url":"https://u/a"},{}],
                                    "preNotiData":{"title":"p","regDate":"d","no":14},
                                    "nextNotiData":{"title":"n","regDate":"d","views":3,"no":16}})",
            detail, "t||0|a.pdf:10:https://u/a;-:-:-;|14/p/0|16/n/3"),
        make<NoticeDetailModel>("attachment size as text",
            R"({"title":"t","regDate":"d","content":"c","fileInfos":[{"fileSize":"10"}]})", detail,
            "failed fileSize: Int 타입 불일치"),
        make<NoticeDetailModel>("neighbour without title",
            R"({"title":"t","regDate":"d","content":"c","nextNotiData":{"regDate":"d","no":1}})", detail,
            "failed title: 키 없음"),
        make<NoticeDetailModel>("missing content", R"({"title":"t","regDate":"d"})", detail, "failed content: 키 없음"),
    });
    const auto twice = [] { return JsonDecoder::decodeBody<FileInfoModel>(R"({"fileName":"a"})").id; };
    // Decoding the same JSON twice gives different ids, so id is made at each decode rather than
    // read from the JSON.
    EXPECT_NE(twice(), twice());
}

TEST(RecordDecodingTest, ProductsAndOrders)
{
    auto product = [](const ProductInfoModel &m) {
        // Decimal values print as written: 12900.00 stays "12900.00" and 1000.5 stays "1000.5". A
        // missing or null discount prints "0".
        return std::to_string(m.code) + "|" + std::to_string(m.count) + "|" + m.price.toString() + "|"
            + m.discount.toString();
    };
    auto complete = [](const OrderCompleteModel &m) { return std::to_string(m.payNo) + "|" + text(m.transactionID); };
    // A price given as text fails as a Decimal mismatch. The transaction ID is read only under the
    // key "transactionID": "transactionId" is ignored. An empty record gives payNo -1 and an empty
    // transaction ID.
    runCases({
        make<ProductInfoModel>("complete", R"({"prdCode":3,"prdCnt":30,"prdPriceIos":12900.00,"prdDisc":1000.5})",
            product, "3|30|12900.00|1000.5"),
        make<ProductInfoModel>(
            "no discount", R"({"prdCode":3,"prdCnt":30,"prdPriceIos":12900})", product, "3|30|12900|0"),
        make<ProductInfoModel>(
            "null discount", R"({"prdCode":3,"prdCnt":30,"prdPriceIos":1,"prdDisc":null})", product, "3|30|1|0"),
        make<ProductInfoModel>("price as text", R"({"prdCode":3,"prdCnt":30,"prdPriceIos":"12900"})", product,
            "failed prdPriceIos: Decimal 타입 불일치"),
        make<ProductInfoModel>("missing code", R"({"prdCnt":30,"prdPriceIos":1})", product, "failed prdCode: 키 없음"),
        make<ProductInfoModel>("missing count", R"({"prdCode":3,"prdPriceIos":1})", product, "failed prdCnt: 키 없음"),
        make<OrderModel>(
            "order ID", R"({"ordId":"O-1"})", [](const OrderModel &m) { return text(m.orderID); }, "O-1"),
        make<OrderModel>(
            "missing order ID", R"({})", [](const OrderModel &m) { return text(m.orderID); }, "failed ordId: 키 없음"),
        make<OrderCompleteModel>("empty", R"({})", complete, "-1|"),
        make<OrderCompleteModel>("request's spelling ignored", R"({"payNo":4,"transactionId":"T"})", complete, "4|"),
        make<OrderCompleteModel>("answer's spelling", R"({"payNo":4,"transactionID":"T"})", complete, "4|T"),
    });
}

TEST(RecordDecodingTest, Payments)
{
    auto entry = [](const PaymentModel &m) {
        return text(m.id()) + "|" + text(m.paymentStatus) + "|" + text(m.paymentMethod) + "|" + text(m.serviceType)
            + "|" + m.paymentAmount.toString() + "|" + m.productPrice.toString() + "|" + text(m.currency) + "|"
            + text(m.receipt) + "|" + text(m.virtDueDate);
    };
    // Holds the members every PaymentModel case shares. json() wraps them and the case's own
    // members in braces.
    const std::string base = R"("ordId":"A1","payAmt":9900,"regDate":"2026-01-01","prdPrice":9900)";
    auto json = [&](const std::string &members) { return "{" + base + "," + members + "}"; };
    // Status must match its lower-case cases exactly; method must match its Korean texts. Either
    // miss fails with a "캐스팅 실패" reason. srvType text outside its cases becomes static, but a
    // missing srvType fails. A null or absent currency falls back to KRW, while receipt and
    // virtDueDate show "-" when absent.
    runCases({
        make<PaymentModel>("card", json(R"("payStts":"completed","payMthd":"카드","srvType":"static")"), entry,
            "A1|completed|카드|static|9900|9900|KRW|-|-"),
        make<PaymentModel>("upper-case status", json(R"("payStts":"COMPLETED","payMthd":"카드","srvType":"static")"),
            entry, "failed payStts: PaymentStatus 캐스팅 실패"),
        make<PaymentModel>("english method", json(R"("payStts":"waiting","payMthd":"card","srvType":"static")"), entry,
            "failed payMthd: PaymentMethod 캐스팅 실패"),
        // The same Hangul written as decomposed jamo.
        make<PaymentModel>("decomposed method",
            json("\"payStts\":\"waiting\",\"payMthd\":\"\u1100\u1161\u1109\u1161\u11BC\u1100\u1168"
                 "\u110C\u116A\",\"srvType\":\"static\""),
            entry, "A1|waiting|가상계좌|static|9900|9900|KRW|-|-"),
        make<PaymentModel>("ticket", json(R"("payStts":"expired","payMthd":"iOS결제","srvType":"ticket")"), entry,
            "A1|expired|iOS결제|ticket|9900|9900|KRW|-|-"),
        make<PaymentModel>("other kind is static",
            json(R"("payStts":"all_canceled","payMthd":"포인트결제","srvType":"monthly")"), entry,
            "A1|all_canceled|포인트결제|static|9900|9900|KRW|-|-"),
        make<PaymentModel>(
            "missing kind", json(R"("payStts":"completed","payMthd":"카드")"), entry, "failed srvType: 키 없음"),
        make<PaymentModel>("status as number", json(R"("payStts":1,"payMthd":"카드","srvType":"static")"), entry,
            "failed payStts: String 타입 불일치"),
        make<PaymentModel>("null currency, receipt present",
            json(R"("payStts":"completed","payMthd":"카드","srvType":"dynamic","currency":null,
                                   "receipt":"https://r","virtDueDate":"2026-02-01")"),
            entry, "A1|completed|카드|dynamic|9900|9900|KRW|https://r|2026-02-01"),
        make<PaymentModel>("other currency", json(R"("payStts":"completed","payMthd":"카드","srvType":"static",
                                                     "currency":"USD")"),
            entry, "A1|completed|카드|static|9900|9900|USD|-|-"),
        make<PaymentModel>("status read first", R"({"payMthd":"x","payStts":"x"})", entry,
            "failed payStts: PaymentStatus 캐스팅 실패"),
    });
}

TEST(RecordDecodingTest, PaymentDetailAndItsParts)
{
    auto detail = [](const PaymentDetailModel &m) {
        // cancelInfo and virtualAccountInfo are optional groups built from loose members of the
        // same record.
        std::string cancel = m.cancelInfo ? std::to_string(m.cancelInfo->point) + "/" + m.cancelInfo->amount.toString()
                + "/" + text(m.cancelInfo->date)
                                          : "-";
        std::string account = m.virtualAccountInfo
            ? text(m.virtualAccountInfo->provider) + "/" + text(m.virtualAccountInfo->accountHolder) + "/"
                + text(m.virtualAccountInfo->accountNumber) + "/" + text(m.virtualAccountInfo->virtualDueDate)
            : "-";
        // Quantities and points fall back to 0, the payment date to empty, and currency to KRW.
        return std::to_string(m.staticQuantity) + "|" + std::to_string(m.dynamicQuantity) + "|"
            + std::to_string(m.paymentPoint) + "|" + m.paymentAmount.toString() + "|" + text(m.paymentDate) + "|"
            + text(m.currency) + "|" + cancel + "|" + account;
    };
    const std::string base
        = R"("payStts":"partial_canceled","ordId":"A1","payMthd":"가상계좌","srvType":"static","ordAmt":19800,)"
          R"("ordQuan":2,"prdPrice":9900)";
    // The comma is added only when members is non-empty, so json("") still yields valid JSON.
    auto json = [&](const std::string &members) { return "{" + base + (members.empty() ? "" : "," + members) + "}"; };
    // The cancel group appears when cnlAmt and cnlDate are both present, with point falling back
    // to 0. cnlPoint alone, or cnlAmt as text, gives no group and no failure. The account group
    // needs provider, accNum and virtDueDate; accHolder is optional. The record's own members
    // still fail on a wrong kind or when missing, as ordQuan and payPoint show.
    runCases({
        make<PaymentDetailModel>("bare", json(""), detail, "0|0|0|0||KRW|-|-"),
        make<PaymentDetailModel>("null pay date", json(R"("payDate":null,"payAmt":100.10,"sttcQuan":2,"payPoint":5)"),
            detail, "2|0|5|100.10||KRW|-|-"),
        make<PaymentDetailModel>("cancel without point", json(R"("cnlAmt":9900,"cnlDate":"2026-01-02")"), detail,
            "0|0|0|0||KRW|0/9900/2026-01-02|-"),
        make<PaymentDetailModel>("cancel point alone", json(R"("cnlPoint":100)"), detail, "0|0|0|0||KRW|-|-"),
        make<PaymentDetailModel>(
            "cancel amount as text", json(R"("cnlAmt":"9900","cnlDate":"d")"), detail, "0|0|0|0||KRW|-|-"),
        make<PaymentDetailModel>("account without holder",
            json(R"("provider":"국민","accNum":"123","virtDueDate":"2026-01-09")"), detail,
            "0|0|0|0||KRW|-|국민/-/123/2026-01-09"),
        make<PaymentDetailModel>("account with holder",
            json(R"("provider":"국민","accHolder":"홍","accNum":"1","virtDueDate":"d")"), detail,
            "0|0|0|0||KRW|-|국민/홍/1/d"),
        make<PaymentDetailModel>(
            "account without provider", json(R"("accNum":"123","virtDueDate":"d")"), detail, "0|0|0|0||KRW|-|-"),
        make<PaymentDetailModel>("missing quantity",
            R"({"payStts":"completed","ordId":"A","payMthd":"카드","srvType":"static",
                                     "ordAmt":1,"prdPrice":1})",
            detail, "failed ordQuan: 키 없음"),
        make<PaymentDetailModel>(
            "own member of wrong kind", json(R"("payPoint":"5")"), detail, "failed payPoint: Int 타입 불일치"),
    });
    auto product = [](const PaymentProductModel &m) {
        // discountPrice falls back to 0 and currency to KRW; prdCnt is required.
        return text(m.subID) + "|" + text(m.serviceType) + "|" + m.productPrice.toString() + "|"
            + std::to_string(m.productCount) + "|" + m.discountPrice.toString() + "|" + text(m.currency);
    };
    runCases({
        make<PaymentProductModel>("bare", R"({"subId":"S","srvType":"dynamic","prdPrice":9900,"prdCnt":1})", product,
            "S|dynamic|9900|1|0|KRW"),
        make<PaymentProductModel>(
            "missing count", R"({"subId":"S","srvType":"dynamic","prdPrice":9900})", product, "failed prdCnt: 키 없음"),
    });
    const auto id = [] {
        // srvType "x" decodes without failure here. The two calls are compared to show the id is
        // made fresh at each decode.
        return JsonDecoder::decodeBody<PaymentProductModel>(R"({"subId":"S","srvType":"x","prdPrice":1,"prdCnt":1})")
            .id;
    };
    EXPECT_NE(id(), id());
}

TEST(RecordDecodingTest, Account)
{
    // The SMS and mail flags print side by side with no separator, so "10" means SMS on and mail
    // off. Only an exact "Y" gives 1: "N" and "y" give 0. A flag sent as a boolean fails.
    auto d = [](const AccountModel &m) {
        return text(m.memberID) + "|" + text(m.memberName) + "|" + std::to_string(m.isRecieveSMS)
            + std::to_string(m.isRecieveMail) + "|" + std::to_string(m.point) + "|" + std::to_string(m.ipTicket) + "|"
            + std::to_string(m.useServiceCount) + "|" + std::to_string(m.expiredServiceCount);
    };
    // mberId is required and must not be null. mberNm null falls back to empty; point, ipTicket
    // and both counts fall back to 0.
    runCases({
        make<AccountModel>("bare", R"({"mberId":"member01"})", d, "member01||00|0|0|0|0"),
        make<AccountModel>("flags", R"({"mberId":"m","smsRcvYn":"Y","mailRcvYn":"N","point":10,"ipTicket":2,
                                        "useSvCnt":3,"expSvCnt":4,"mberNm":null})",
            d, "m||10|10|2|3|4"),
        make<AccountModel>("lower-case y", R"({"mberId":"m","smsRcvYn":"y"})", d, "m||00|0|0|0|0"),
        make<AccountModel>(
            "flag as boolean", R"({"mberId":"m","smsRcvYn":true})", d, "failed smsRcvYn: String 타입 불일치"),
        make<AccountModel>("point as text", R"({"mberId":"m","point":"10"})", d, "failed point: Int 타입 불일치"),
        make<AccountModel>("missing member ID", R"({"mberNm":"n"})", d, "failed mberId: 키 없음"),
        make<AccountModel>("null member ID", R"({"mberId":null})", d, "failed mberId: String null 값"),
    });
}

TEST(RecordDecodingTest, PlainlyReadRecordsFailWithTheDecodersOwnErrors)
{
    // These records read at least some members with plain decode, so faults surface as
    // JsonDecodingError kinds. Text outside an enum's cases is dataCorrupted. A missing key is
    // keyNotFound, and null is valueNotFound.
    runCases({
        make<IDsFindModel>(
            "found", R"({"mberId":"member01"})", [](const IDsFindModel &m) { return text(m.memberID); }, "member01"),
        make<IDsFindModel>(
            "empty", R"({})", [](const IDsFindModel &m) { return text(m.memberID); }, "plain keyNotFound"),
        make<IDsFindModel>(
            "null", R"({"mberId":null})", [](const IDsFindModel &m) { return text(m.memberID); },
            "plain valueNotFound"),
        make<ErrorModel>(
            "optional code and message", R"({"code":"E"})",
            [](const ErrorModel &m) { return text(m.code) + "|" + text(m.message); }, "E|-"),
        make<ErrorModel>(
            "code as number", R"({"code":1})", [](const ErrorModel &m) { return text(m.code); }, "plain typeMismatch"),
        make<ErrorInfoModel>(
            "unknown os",
            R"({"subId":"S","protocol":"p","srvType":"s","pubIp":"i","regDate":"d","errorType":"t",
                                 "errorCode":"c","errorMessage":"m","os":"android","deviceName":"n"})",
            [](const ErrorInfoModel &m) { return text(m.subID); }, "plain dataCorrupted"),
        make<ErrorInfoModel>(
            "missing sub-ID", R"({"protocol":"p"})", [](const ErrorInfoModel &m) { return text(m.subID); },
            "plain keyNotFound"),
        make<SignUpDataModel>(
            "auth type outside its cases",
            R"({"mberId":"m","mberPw":"p","mberNm":"n","email":"e","phone":"p","authType":"EMAIL"})",
            [](const SignUpDataModel &m) { return text(m.memberID); }, "plain dataCorrupted"),
        make<KCBAuthResponse>(
            "missing data", R"({"success":true})", [](const KCBAuthResponse &m) { return std::to_string(m.success); },
            "plain keyNotFound"),
        make<KCBAuthResponse>(
            "defaults inside", R"({"success":true,"data":{}})",
            [](const KCBAuthResponse &m) {
                // With data given as {}, its members fall back: name empty, phoneVerificationId
                // -1. Decoded directly, a wrong kind still fails as an APIClientError naming the
                // key.
                return std::to_string(m.success) + "|" + text(m.data.name) + "|"
                    + std::to_string(m.data.phoneVerificationId);
            },
            "1||-1"),
        make<KCBAuthResultModel>(
            "number as text", R"({"phoneVerificationId":"7"})",
            [](const KCBAuthResultModel &m) { return std::to_string(m.phoneVerificationId); },
            "failed phoneVerificationId: Int 타입 불일치"),
    });
}

} // namespace
