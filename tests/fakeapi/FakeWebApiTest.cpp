/*
 * Drives FakeWebApi end to end over real HTTPS with QNetworkAccessManager. The tests cover route
 * matching and reply sequences, the request log, scenario changes while running, certificate trust
 * and stopping. Each test gets a fresh server from SetUp, which the fixture's destructor stops.
 */
#include "tests/fakeapi/FakeWebApi.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
};

// Blocks on a local event loop until the reply finishes. sendCustomRequest accepts any method
// name. Status is 0 when no HTTP response arrived, as after a failed handshake.
Answer fetch(const QByteArray &method, const QUrl &url, const QSslConfiguration &ssl, HeaderList headers = {},
    QByteArray body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return answer;
}

class FakeWebApiTest : public testing::Test {
protected:
    void SetUp() override { api.start(); }
    QUrl url(const QString &pathAndQuery) const { return QUrl(api.baseURL().toString() + pathAndQuery); }
    FakeWebApi api;
};

// Traced in order: A1 does not match the first route, so the second gives 401, then 500, then 500
// again as its last reply repeats. Lowercase "authorization: A2" still matches the first route.
// Requests that match no route and have no fallback get 404. A login body that is not an object
// holding mberId "sub01", such as an array or plain text, falls through to the 403 route.
TEST_F(FakeWebApiTest, AnswersByMethodPathAndHeaderInTurn)
{
    api.setRoutes({
        Route::on("POST", "/api/v1/app/connect")
            .whenHeader("Authorization", "A2")
            .reply(200, R"({"ok":1})", { { "QOVA-RT", "R2" } }),
        Route::on("POST", "/api/v1/app/connect").reply(401).reply(500),
        Route::on("GET", "/api/v1/config/info").whenQuery("page", "2").reply(204),
        Route::on("POST", "/api/login").whenBody("mberId", "sub01").reply(200, {}, { { "Member-Type", "sub" } }),
        Route::on("POST", "/api/login").reply(403),
    });
    const auto ssl = api.sslConfiguration();
    struct {
        QByteArray method;
        QString target;
        HeaderList headers;
        int status;
        QByteArray body = {};
    } cases[] = {
        { "POST", "/api/v1/app/connect", { { "Authorization", "A1" } }, 401 },
        { "POST", "/api/v1/app/connect", { { "Authorization", "A1" } }, 500 },
        { "POST", "/api/v1/app/connect", { { "Authorization", "A1" } }, 500 },
        { "POST", "/api/v1/app/connect", { { "authorization", "A2" } }, 200 },
        { "GET", "/api/v1/app/connect", {}, 404 },
        { "GET", "/api/v1/config/info?page=2", {}, 204 },
        { "GET", "/api/v1/config/info?page=3", {}, 404 },
        { "POST", "/api/login", {}, 200, R"({"mberId":"sub01","mberPw":"x"})" },
        { "POST", "/api/login", {}, 403, R"({"mberId":"main01","mberPw":"x"})" },
        { "POST", "/api/login", {}, 403, R"(["mberId","sub01"])" },
        { "POST", "/api/login", {}, 403, "not json" },
    };
    for (const auto &c : cases) {
        Answer answer = fetch(c.method, url(c.target), ssl, c.headers, c.body);
        EXPECT_EQ(answer.status, c.status) << c.method.constData() << " " << c.target.toStdString();
    }
    // The first route has a single reply, so it keeps answering 200 with its body and header.
    Answer ok = fetch("POST", url("/api/v1/app/connect"), ssl, { { "Authorization", "A2" } });
    EXPECT_EQ(ok.body, R"({"ok":1})");
    EXPECT_TRUE(ok.headers.contains({ "QOVA-RT", "R2" }));
}

TEST_F(FakeWebApiTest, LogsEveryRequestAsReceived)
{
    // With no routes, the fallback reply answers every request.
    api.setRoutes({}, Reply { 200, "{}" });
    fetch("PUT", url("/api/v2/user/a%40b.kr/exists?subId=S%201&x=%2B"), api.sslConfiguration(),
        { { "X-Platform", "mac" } }, R"({"mberPw":"secret"})");
    const auto requests = api.requests();
    ASSERT_EQ(requests.size(), 1);
    const auto &r = requests.first();
    EXPECT_EQ(r.method, "PUT");
    // The path and the raw query keep their percent-encoding, while queryItems are decoded:
    // "S%201" becomes "S 1" and "%2B" becomes "+".
    EXPECT_EQ(r.path, "/api/v2/user/a%40b.kr/exists");
    EXPECT_EQ(r.query, "subId=S%201&x=%2B");
    ASSERT_EQ(r.queryItems.size(), 2);
    EXPECT_EQ(r.queryItems[0], std::make_pair(QString("subId"), QString("S 1")));
    EXPECT_EQ(r.queryItems[1].second, "+");
    EXPECT_EQ(r.header("x-platform"), "mac");
    EXPECT_EQ(r.body, R"({"mberPw":"secret"})");
    api.clearLog();
    EXPECT_EQ(api.requestCount(), 0);
}

TEST_F(FakeWebApiTest, ScenarioChangesWhileRunning)
{
    // Each setRoutes replaces the scenario file, and the next request already sees the new reply.
    api.setRoutes({ Route::on("GET", "/a").reply(201) });
    EXPECT_EQ(fetch("GET", url("/a"), api.sslConfiguration()).status, 201);
    api.setRoutes({ Route::on("GET", "/a").reply(202) });
    EXPECT_EQ(fetch("GET", url("/a"), api.sslConfiguration()).status, 202);
}

TEST_F(FakeWebApiTest, ClientWithoutThisRunsCaRefusesTheServer)
{
    api.setRoutes({}, Reply { 200, "{}" });
    // The default configuration lacks this run's CA, so the handshake fails before any request is
    // logged.
    Answer answer = fetch("GET", url("/a"), QSslConfiguration::defaultConfiguration());
    EXPECT_EQ(answer.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(api.requestCount(), 0);
}

TEST_F(FakeWebApiTest, StopEndsTheServer)
{
    api.stop();
    EXPECT_FALSE(api.isRunning());
    // The URL still carries the old port, but nothing listens there any more.
    Answer answer = fetch("GET", url("/a"), api.sslConfiguration());
    EXPECT_NE(answer.error, QNetworkReply::NoError);
}

} // namespace
