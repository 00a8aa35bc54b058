// The session's connections across a change of the network path, against the fake web API on loopback:
// its log names the client's port of every request, so a reused connection shows.
#include "api/client/URLSession.h"

#include "tests/api/client/ClientTestSupport.h"

#include <QPointer>

using namespace kx;
using namespace kxtest;
using namespace std::chrono_literals;

namespace {

// Fixture for path-change tests. The slow route is the one the in-flight test counts on to still
// be pending when the path changes; the ping route answers at once.
class URLSessionPathTest : public FakeApiTest {
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        api().setRoutes({ Route::on("GET", "/api/v1/slow").reply(200, R"({"slow":1})", {}, 800),
            Route::on("GET", "/api/v1/ping").reply(200, "{}") });
    }
    // Builds a request for /api/v1/<name> under the fake API's base, with a 5 second time-out so
    // that a hung call fails the test instead of stalling it.
    URLRequest request(const QString &name) const
    {
        URLRequest request;
        request.url = QUrl(base().toString() + "/api/v1/" + name);
        request.timeoutInterval = 5s;
        return request;
    }
    // The client ports of all logged requests, in the order the fake API logged them; two equal
    // ports mean both requests went over one reused connection.
    QList<int> peerPorts() const
    {
        QList<int> ports;
        for (const LoggedRequest &sent : s_api->requests())
            ports << sent.peerPort;
        return ports;
    }
};

// Each case makes a fresh session and sends two pings. Only when networkPathChanged() is called
// between them must the second ping use a new client port, and only then must the first manager be
// destroyed.
TEST_F(URLSessionPathTest, CallsAfterAPathChangeOpenANewConnection)
{
    struct Case {
        const char *name;
        bool pathChanged;
    };
    const Case cases[] = {
        { .name = "routes as before: the connection is kept", .pathChanged = false },
        { .name = "a tunnel came up or went down", .pathChanged = true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        api().clearLog();
        // A fresh session per case, so the first ping always opens its own connection and the
        // previous case's connection cannot be reused.
        URLSession fresh(api().sslConfiguration());
        // QPointer turns null when the manager it watches is destroyed, which is how the test sees
        // the replaced manager go.
        QPointer<QNetworkAccessManager> first(&fresh.manager());
        EXPECT_EQ(runTask(fresh.data(request("ping"))).statusCode, 200);
        if (c.pathChanged)
            fresh.networkPathChanged();
        EXPECT_EQ(runTask(fresh.data(request("ping"))).statusCode, 200);
        const QList<int> ports = peerPorts();
        ASSERT_EQ(ports.size(), 2);
        EXPECT_EQ(ports[0] != ports[1], c.pathChanged);
        // With nothing left in flight the replaced manager goes at once.
        EXPECT_EQ(spinUntil([&] { return first.isNull(); }, 2s), c.pathChanged);
    }
}

// The slow call is started first, and only once the fake API has logged it does the path change;
// the later ping must use a new manager and connection, while the slow call still completes on the
// old manager, which is destroyed after its last reply.
TEST_F(URLSessionPathTest, ACallInFlightFinishesOnTheManagerItStartedOn)
{
    QPointer<QNetworkAccessManager> old(&session->manager());
    auto slow = session->data(request("slow"));
    // Waits until the server has the slow request, so it really is in flight when the path
    // changes.
    ASSERT_TRUE(spinUntil([&] { return api().requestCount() == 1; }));
    session->networkPathChanged();

    EXPECT_EQ(runTask(session->data(request("ping"))).statusCode, 200);
    EXPECT_TRUE(old) << "the old manager went while its call was in flight";
    const URLResponse answer = runTask(std::move(slow));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.body, R"({"slow":1})");
    EXPECT_TRUE(spinUntil([&] { return old.isNull(); })) << "the old manager outlived its last reply";
    const QList<int> ports = peerPorts();
    ASSERT_EQ(ports.size(), 2);
    // ports[0] belongs to the slow call and ports[1] to the ping, which was logged second;
    // different ports prove the ping did not share the old connection.
    EXPECT_NE(ports[0], ports[1]);
}

} // namespace
