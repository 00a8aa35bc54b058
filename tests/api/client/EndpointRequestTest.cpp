/*
 * Tests how an endpoint turns its stored fields into a URLRequest: the URL from base, versioned
 * path and query items; method, headers, body and timeout; token headers only for tokens that are
 * present; rejection of unusable base URLs; and JSON body encoding through getBody. PlainEndpoint
 * is the smallest concrete StoredEndpoint, a versioned path built from a suffix, and endpoint()
 * fills in only the base URL and the JSON header.
 */
#include "api/base/APIClientError.h"
#include "api/endpoint/Endpoint.h"
#include "api/json/JsonEncoder.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kx;

namespace {

struct PlainEndpoint : StoredEndpoint {
    QString suffix;
    QString path() const override { return versionedPath(fields.version, suffix); }
};

// Starts from jsonHeader alone; method, version, timeout and body keep their defaults unless a
// test sets them.
PlainEndpoint endpoint(const QString &base, const QString &suffix)
{
    PlainEndpoint e;
    e.fields.baseURL = QUrl(base);
    e.fields.header = Endpoint::jsonHeader();
    e.suffix = suffix;
    return e;
}

TEST(EndpointRequest, BuildsTheUrlFromBasePathVersionAndQuery)
{
    // A null `query` means no query items at all.
    struct Case {
        const char *name;
        const char *base;
        QString suffix;
        APIVersion version;
        std::optional<QList<QueryItem>> query;
        const char *url;
    } cases[] = {
        { "v1 path", "https://adm.example.kr", "/app/connect", APIVersion::v1, std::nullopt,
            "https://adm.example.kr/api/v1/app/connect" },
        { "v2 path", "https://adm.example.kr", "/app/terminate", APIVersion::v2, std::nullopt,
            "https://adm.example.kr/api/v2/app/terminate" },
        { "base path kept", "https://adm.example.kr/gate/", "/config/info", APIVersion::v1, std::nullopt,
            "https://adm.example.kr/gate/api/v1/config/info" },
        { "base query dropped when there are no items", "https://adm.example.kr/?debug=1#top", "/app/noti",
            APIVersion::v1, std::nullopt, "https://adm.example.kr/api/v1/app/noti" },
        { "items in order", "https://adm.example.kr:8443", "/app/restart/status", APIVersion::v1,
            QList<QueryItem> { { "subId", "S1" }, { "deviceId", "00:11" } },
            "https://adm.example.kr:8443/api/v1/app/restart/status?subId=S1&deviceId=00%3A11" },
        { "reserved characters in values are escaped", "https://h.kr", "/app/noti", APIVersion::v1,
            QList<QueryItem> { { "keyword", "a+b&c=d e" }, { "target", "제목" }, { "flag", std::nullopt } },
            "https://h.kr/api/v1/app/noti?keyword=a%2Bb%26c%3Dd%20e&target=%EC%A0%9C%EB%AA%A9&flag" },
        { "path parameter is one segment", "https://h.kr",
            "/user/" + Endpoint::pathSegment("a+b@c.kr/../x y") + "/exists", APIVersion::v1, std::nullopt,
            "https://h.kr/api/v1/user/a%2Bb%40c.kr%2F..%2Fx%20y/exists" },
    };
    // Comparing FullyEncoded text checks the escapes literally. For example, ":" in "00:11"
    // becomes %3A, a space becomes %20 and not "+", and an item with no value gives a bare "flag".
    // A base path such as "/gate/" is kept without a doubled slash, and the base's own query and
    // fragment are dropped.
    for (const auto &c : cases) {
        PlainEndpoint e = endpoint(c.base, c.suffix);
        e.fields.version = c.version;
        e.fields.queryItem = c.query;
        URLRequest request = e.asURLRequest();
        EXPECT_EQ(request.url.toString(QUrl::FullyEncoded).toStdString(), c.url) << c.name;
    }
}

TEST(EndpointRequest, CarriesMethodHeadersBodyAndTimeout)
{
    PlainEndpoint e = endpoint("https://h.kr", "/member");
    e.fields.method = HTTPMethod::delete_;
    // Seconds, carried into the request as 15000 ms.
    e.fields.timeout = 15.0;
    e.fields.header = Endpoint::authorizedHeader(TokenModel { "Bearer abc", "rt-1" });
    e.fields.body = QByteArray(R"({"mberPw":"x"})");
    URLRequest request = e.asURLRequest();
    EXPECT_EQ(request.httpMethod, "DELETE");
    EXPECT_EQ(request.timeoutInterval, std::chrono::milliseconds(15000));
    // The lookup ignores case: "authorization" finds the Authorization header.
    EXPECT_EQ(request.value("authorization"), "Bearer abc");
    EXPECT_EQ(request.value("QOVA-RT"), "rt-1");
    EXPECT_EQ(request.value("Content-Type"), "application/json");
    // authorizedHeader replaces jsonHeader entirely, yet the result still holds Content-Type,
    // giving three headers.
    EXPECT_EQ(request.headerFields.size(), 3);
    EXPECT_EQ(request.httpBody, QByteArray(R"({"mberPw":"x"})"));
}

TEST(EndpointRequest, TokenHeadersOnlyForPresentTokens)
{
    struct Case {
        TokenModel token;
        QStringList names;
    } cases[] = {
        { {}, { "Content-Type" } },
        { { "A1", std::nullopt }, { "Authorization", "Content-Type" } },
        { { std::nullopt, "R1" }, { "Content-Type", "QOVA-RT" } },
        { { "A1", "R1" }, { "Authorization", "Content-Type", "QOVA-RT" } },
    };
    // Content-Type is always there; each token header appears only when its token is set, and the
    // names come back in the order listed.
    for (const auto &c : cases)
        EXPECT_EQ(Endpoint::authorizedHeader(c.token).keys(), c.names);
}

TEST(EndpointRequest, UnusableBaseUrlIsInvalidPath)
{
    // Each base lacks a scheme or a host: empty, a bare host, a relative path, and a scheme with
    // nothing after it.
    for (const char *base : { "", "adm.example.kr", "/relative", "https://" }) {
        PlainEndpoint e = endpoint(base, "/x");
        try {
            // If no exception is thrown, the test fails and names the base.
            e.asURLRequest();
            ADD_FAILURE() << base;
        } catch (const APIClientError &error) {
            EXPECT_EQ(error.errorCase(), APIClientError::Case::invalidPath) << base;
        }
    }
}

struct BodyRecord {
    QString id;
    double ratio = 0;
    // Keys are written in call order, and encodeIfPresent with an empty optional writes nothing,
    // so "none" is absent from the body.
    JsonValue encode() const
    {
        JsonEncoder e;
        e.encode("mberId", id);
        e.encode("ratio", ratio);
        e.encodeIfPresent("none", std::optional<QString>());
        return std::move(e).value();
    }
};

TEST(EndpointRequest, BodyIsCompactOrderedJsonOrNothing)
{
    EXPECT_EQ(Endpoint::getBody(BodyRecord { "kx", 0.5 }), QByteArray(R"({"mberId":"kx","ratio":0.5})"));
    // NaN has no JSON form, so getBody returns no body at all rather than a partial one.
    EXPECT_EQ(Endpoint::getBody(BodyRecord { "kx", std::nan("") }), std::nullopt);
}

} // namespace
