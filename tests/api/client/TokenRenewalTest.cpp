#include "api/envelope/EmptyModel.h"
#include "tests/api/client/ClientTestSupport.h"

#include <QTimer>

using namespace kx;
using namespace kxtest;

namespace {

const QByteArray validRecord = R"({"status":true,"data":{"subId":"S-1","no":7}})";
const QString path = "/api/v1/app/service";

/// The service's renewal: the failed call sent again with the stored refresh
/// token answers with new tokens; calls carrying the new access token succeed;
/// everything else is 401.
QList<Route> renewingService(Reply renewal, const QString &newAccess = "A2")
{
    return {
        Route::on("GET", path).whenHeader("Authorization", newAccess).reply(200, validRecord),
        Route::on("GET", path).whenHeader("QOVA-RT", "R1").reply(std::move(renewal)),
        Route::on("GET", path).reply(401),
    };
}

struct Exchanges {
    int first = 0; // no refresh token sent
    int renewals = 0; // the stored refresh token sent
    int retries = 0; // the new access token sent
};

Exchanges classify(const QList<LoggedRequest> &requests)
{
    Exchanges e;
    for (const auto &r : requests) {
        if (r.header("Authorization") == "A2")
            ++e.retries;
        else if (r.header("QOVA-RT") == "R1")
            ++e.renewals;
        else
            ++e.first;
    }
    return e;
}

class TokenRenewalTest : public FakeApiTest {
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        storage.access = "A1";
        storage.refresh = "R1";
    }
    TestEndpoint endpoint(int n = 0) const
    {
        TestEndpoint e(base(), "/app/service", TokenModel { "A1", std::nullopt });
        e.fields.queryItem = QList<QueryItem> { { "n", QString::number(n) } };
        return e;
    }
};

TEST_F(TokenRenewalTest, RenewalIsSharedByConcurrentUnauthorizedCalls)
{
    // The renewal answer is slow, so every call's 401 arrives while it runs.
    api().setRoutes(renewingService(Reply(200, "{}", { { "Authorization", "A2" }, { "QOVA-RT", "R2" } }, 600)));
    auto client = makeClient();
    auto a = client->request<BodyModel<ServiceRecord>>(endpoint(1));
    auto b = client->request<BodyModel<ServiceRecord>>(endpoint(2));
    auto c = client->request<BodyModel<ServiceRecord>>(endpoint(3));
    auto all = [&]() -> QCoro::Task<QStringList> {
        QStringList ids;
        for (auto *task : { &a, &b, &c })
            ids << (co_await std::move(*task)).value.data.subID;
        co_return ids;
    };
    EXPECT_EQ(runTask(all()), QStringList({ "S-1", "S-1", "S-1" }));

    const auto sent = api().requests();
    const Exchanges e = classify(sent);
    EXPECT_EQ(e.first, 3);
    EXPECT_EQ(e.renewals, 1);
    EXPECT_EQ(e.retries, 3);
    // Each call is retried once, with both new tokens.
    QStringList retried;
    for (const auto &r : sent) {
        if (r.header("Authorization") == "A2") {
            EXPECT_EQ(r.header("QOVA-RT"), "R2");
            retried << r.query;
        }
    }
    retried.sort();
    EXPECT_EQ(retried, QStringList({ "n=1", "n=2", "n=3" }));
    // Access first, refresh second, once each.
    EXPECT_EQ(storage.saves(), QStringList({ "saveAccess:A2", "saveRefresh:R2" }));
}

TEST_F(TokenRenewalTest, RenewalIsTheFailedCallWithTheStoredRefreshToken)
{
    api().setRoutes(renewingService(Reply(200, "{}", { { "Authorization", "A2" }, { "QOVA-RT", "R2" } })));
    runTask(makeClient()->request<BodyModel<ServiceRecord>>(endpoint(5)));
    const auto sent = api().requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].header("QOVA-RT"), "R1");
    EXPECT_EQ(sent[1].header("Authorization"), "A1");
    EXPECT_EQ(sent[1].query, "n=5");
    EXPECT_EQ(sent[1].method, "GET");
}

TEST_F(TokenRenewalTest, NoStoredRefreshTokenFailsWaitingCallsUnauthorized)
{
    storage.refresh.reset();
    api().setRoutes(renewingService(Reply(200, "{}", { { "Authorization", "A2" } })));
    auto client = makeClient();
    auto a = client->request<EmptyModel>(endpoint(1));
    auto b = client->request<EmptyModel>(endpoint(2));
    EXPECT_EQ(caseName(clientError(std::move(a))), "unauthorized");
    EXPECT_EQ(caseName(clientError(std::move(b))), "unauthorized");
    EXPECT_EQ(classify(api().requests()).renewals, 0);
    EXPECT_EQ(api().requestCount(), 2);
    EXPECT_TRUE(storage.saves().isEmpty());
}

struct Outcome {
    const char *name;
    Reply renewal;
    const char *result; // "success" or the APIClientError case
    int exchanges; // requests the service saw for one call
    QStringList saves;
};

const Outcome outcomes[] = {
    { "second 401 after a renewal does not renew again", Reply(200, "{}", { { "Authorization", "A3" } }),
        "unauthorized", 3, { "saveAccess:A3" } },
    { "renewal without token fields retries with the old tokens", Reply(200, "{}"), "unauthorized", 3, {} },
    { "lower-case token fields are read", Reply(200, "{}", { { "authorization", "A2" }, { "qova-rt", "R2" } }),
        "success", 3, { "saveAccess:A2", "saveRefresh:R2" } },
    { "token stored exactly as received", Reply(200, "{}", { { "Authorization", "Bearer A2" } }), "unauthorized", 3,
        { "saveAccess:Bearer A2" } },
    { "renewal answered 401", Reply(401), "unauthorized", 2, {} },
    { "renewal answered 500", Reply(500, "{}", { { "Authorization", "A2" } }), "httpErrorResponse", 2, {} },
    { "renewal body not JSON", Reply(200, "fine", { { "Authorization", "A2" } }), "decoding", 2, {} },
};

class RenewalOutcome : public TokenRenewalTest, public testing::WithParamInterface<Outcome> { };

TEST_P(RenewalOutcome, DecidesTheCallAndTheStoredTokens)
{
    const auto &c = GetParam();
    api().setRoutes(renewingService(c.renewal));
    auto error = clientError(makeClient()->request<BodyModel<ServiceRecord>>(endpoint()));
    EXPECT_EQ(caseName(error), c.result);
    EXPECT_EQ(api().requestCount(), c.exchanges);
    EXPECT_EQ(storage.saves(), c.saves);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenewalOutcome, testing::ValuesIn(outcomes), [](const auto &info) {
    std::string name = info.param.name;
    for (auto &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// The session the renewal was asked for ends while its answer is on the way: the answer's tokens must not
// bring it back (a logout would otherwise leave a refresh token that logs in again at the next start).
TEST_F(TokenRenewalTest, ARenewalAnsweredAfterTheSessionEndedStoresNothing)
{
    struct Case {
        const char *name;
        std::optional<QString> access; // what the storage holds when the answer arrives
        std::optional<QString> refresh;
    };
    const Case cases[] = {
        { .name = "logout", .access = std::nullopt, .refresh = std::nullopt },
        { .name = "another login", .access = QStringLiteral("A9"), .refresh = QStringLiteral("R9") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storage = {};
        storage.access = "A1";
        storage.refresh = "R1";
        api().clearLog();
        api().setRoutes(renewingService(Reply(200, "{}", { { "Authorization", "A2" }, { "QOVA-RT", "R2" } }, 400)));
        auto call = makeClient()->request<BodyModel<ServiceRecord>>(endpoint());
        // Ends the session as soon as the renewal request has gone out.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (classify(api().requests()).renewals == 0)
                return;
            poll.stop();
            storage.access = c.access;
            storage.refresh = c.refresh;
            storage.calls.clear();
        });
        poll.start(5);
        EXPECT_EQ(caseName(clientError(std::move(call))), "unauthorized");
        EXPECT_TRUE(storage.saves().isEmpty()) << storage.saves().join(' ').toStdString();
        EXPECT_EQ(storage.access, c.access);
        EXPECT_EQ(storage.refresh, c.refresh);
    }
}

TEST_F(TokenRenewalTest, FailedRenewalDoesNotStickToLaterCalls)
{
    api().setRoutes(renewingService(Reply(500)));
    auto client = makeClient();
    EXPECT_EQ(caseName(clientError(client->request<EmptyModel>(endpoint(1)))), "httpErrorResponse");
    api().setRoutes(renewingService(Reply(200, "{}", { { "Authorization", "A2" } })));
    api().clearLog();
    EXPECT_EQ(caseName(clientError(client->request<BodyModel<ServiceRecord>>(endpoint(2)))), "success");
    EXPECT_EQ(classify(api().requests()).renewals, 1);
}

TEST_F(TokenRenewalTest, CancellingTheStarterDoesNotStopTheSharedRenewal)
{
    // The renewal's answer takes long enough for the joiner's own 401 to come back first, even on a
    // busy machine (its call opens a connection of its own).
    api().setRoutes(renewingService(Reply(200, "{}", { { "Authorization", "A2" }, { "QOVA-RT", "R2" } }, 1500)));
    auto client = makeClient();
    CancelToken cancel = CancelToken::make();
    auto starter = client->request<BodyModel<ServiceRecord>>(endpoint(1), cancel);
    // The second call joins once the first one's renewal is on the way.
    ASSERT_TRUE(spinUntil([&] { return classify(api().requests()).renewals == 1; }));
    auto joiner = client->request<BodyModel<ServiceRecord>>(endpoint(2));
    cancel.cancel();
    EXPECT_THROW(runTask(std::move(starter)), CancellationError);
    EXPECT_EQ(runTask(std::move(joiner)).value.data.subID, "S-1");
    const Exchanges e = classify(api().requests());
    EXPECT_EQ(e.renewals, 1);
    EXPECT_EQ(e.retries, 1);
    EXPECT_EQ(storage.saves(), QStringList({ "saveAccess:A2", "saveRefresh:R2" }));
}

TEST_F(TokenRenewalTest, DumpsTheRenewalMasked)
{
    api().setRoutes(renewingService(Reply(200, "{}", { { "Authorization", "A2" }, { "QOVA-RT", "R2" } })));
    runTask(makeClient(true)->request<BodyModel<ServiceRecord>>(endpoint()));
    const qsizetype at = dump.indexOf("🔴 refresh Request");
    ASSERT_GE(at, 0) << dump.join('\n').toStdString();
    ASSERT_GT(dump.size(), at + 3);
    EXPECT_TRUE(dump[at + 1].endsWith("/api/v1/app/service?n=0"));
    EXPECT_TRUE(dump[at + 2].contains("QOVA-RT: <masked>"));
    for (const QString &line : dump) {
        for (const char *token : { "A1", "A2", "R1", "R2" })
            EXPECT_FALSE(line.contains(token)) << line.toStdString();
    }
    // The retry prints no request dump of its own.
    EXPECT_EQ(dump.count("🔴 Request"), 1);
}

} // namespace
