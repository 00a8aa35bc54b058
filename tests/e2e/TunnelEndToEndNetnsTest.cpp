// The whole OpenVPN road on one machine: keldrix-tunneld starts the extension,
// which talks to the fake web API and brings a real openvpn tunnel up to a
// real server. Run through tests/e2e/lab/in-lab.sh (root, network namespaces).

#include "tests/e2e/E2ELab.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace kxtest;
using kx::VPNStatus;
using namespace std::chrono_literals;

namespace {

// The provider message that asks for the status: a JSON string, quotes included, sent as it stands
// through E2ELab::message().
const QByteArray kStatusRequest = "\"status\"";
// The exact status reply of a finished connection. Tests compare whole replies to it, so any other
// field or step counts as not connected yet.
const QByteArray kConnectedReply = R"({"connecting":{"step":"done","count":0}})";

// Returns an empty array when the file is missing or unreadable, so before-and-after comparisons
// of files such as /etc/resolv.conf still work without one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order and duplicates of the request log, so a test can compare the exact call
// sequence, including a repeated path such as a second restart/status.
QStringList paths(const QList<ApiRequest> &requests)
{
    QStringList list;
    for (const auto &request : requests)
        list << request.path;
    return list;
}

// Each test gets a freshly started E2ELab, built from the environment in SetUp and dropped in
// TearDown.
class TunnelEndToEndNetnsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Outside in-lab.sh there is no lab, and the test is skipped with the reason the
        // environment gives.
        auto lab = NetLab::fromEnvironment();
        if (!lab)
            GTEST_SKIP() << NetLab::skipReason().toStdString();
        e2e = std::make_unique<E2ELab>(*lab);
        const auto error = e2e->start();
        // start() returns an error text on failure. The streamed message is only evaluated when
        // the assertion fails, so the optional is dereferenced only when it holds a value.
        ASSERT_FALSE(error) << error->toStdString();
    }

    void TearDown() override
    {
        // After a skip in SetUp no lab was built, so there is nothing to destroy.
        if (!e2e)
            return;
        e2e.reset();
    }

    /// Polls "status" until `done` says so or `limit` passes; returns every reply seen.
    QList<QByteArray> pollStatus(const std::function<bool(const QList<QByteArray> &)> &done,
        std::chrono::milliseconds limit, std::chrono::milliseconds every = 300ms)
    {
        // Only changes are recorded: polls that answer A, A, B yield [A, B]. A condition on
        // `seen.last()` therefore sees the newest distinct state.
        QList<QByteArray> replies;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto reply = e2e->message(kStatusRequest); reply && (replies.isEmpty() || replies.last() != *reply))
                replies << *reply;
            // `done` is checked after every poll, even one without a new reply, so a condition
            // already met ends the loop at once.
            if (done(replies))
                break;
            // With a predicate that never holds, this only serves as the pause between polls.
            kxtest::spinUntil([] { return false; }, every);
        }
        return replies;
    }

    void expectNoSecretInOutput()
    {
        const QByteArray output = e2e->hostOutput();
        const NetLab &lab = e2e->lab();
        // The lab's account password, the token value the renewal sends, and the sealing key in
        // hex and Base64. None of these may appear in the host's output.
        QList<QByteArray> secrets { lab.password.toUtf8(), "rt-123", e2e->keyBytes().toHex(),
            e2e->keyBytes().toBase64() };
        // A line of each inline block of the profile: CA and tls-crypt key.
        const QList<QByteArray> ca = readFile(lab.caPath).split('\n');
        // The third line of the CA file. value() gives an empty array when the file is shorter,
        // and the emptiness assertion below catches that.
        secrets << ca.value(2);
        const QList<QByteArray> profile = readFile(lab.profilePath).split('\n');
        const qsizetype keyStart = profile.indexOf("<tls-crypt>");
        ASSERT_GE(keyStart, 0);
        // The fourth line after the `<tls-crypt>` tag of the saved profile.
        secrets << profile.value(keyStart + 4);
        for (const auto &secret : secrets) {
            // Guards against an empty secret: every output contains the empty array, so the check
            // below would fail without saying why.
            ASSERT_FALSE(secret.isEmpty());
            // Only the first 12 bytes are printed, so the failure message does not repeat the
            // whole secret.
            EXPECT_FALSE(output.contains(secret)) << "a secret in the output: " << secret.left(12).toStdString();
        }
    }

    std::unique_ptr<E2ELab> e2e;
};

TEST_F(TunnelEndToEndNetnsTest, StartConnectsThroughTheWebAPIAndTrafficFlowsOnlyThroughTheTunnel)
{
    const NetLab &lab = e2e->lab();
    const QByteArray routesBefore = lab.routes();
    const QByteArray routes6Before = lab.routes6();
    const QByteArray resolvBefore = readFile("/etc/resolv.conf");
    // fetchTarget(2) uses a 2-second curl limit. An empty body means the target did not answer.
    EXPECT_TRUE(lab.fetchTarget(2).isEmpty()) << "the target must be out of reach before the tunnel";

    ASSERT_TRUE(e2e->startTunnel());
    const auto replies
        = pollStatus([&](const auto &seen) { return !seen.isEmpty() && seen.last() == kConnectedReply; }, 40s);
    ASSERT_FALSE(replies.isEmpty());
    ASSERT_EQ(replies.last(), kConnectedReply) << e2e->hostOutput().right(3000).toStdString();
    // The provider reporting "done" is not enough: the manager's own status must also reach
    // connected.
    ASSERT_TRUE(e2e->waitForStatus(VPNStatus::connected, 15s)) << e2e->hostOutput().right(3000).toStdString();

    // The extension's calls, in order, with the pause after the version check.
    const auto requests = e2e->requests();
    ASSERT_EQ(paths(requests),
        (QStringList { "/api/v1/config/version/mac", "/api/v1/app/restart/status", "/api/v2/app/service/S1",
            "/api/v2/app/terminate", "/api/v2/app/connect" }));
    // The times come from the fake API's log in seconds. For example, 100.2 and 103.4 differ by
    // 3.2 and pass.
    EXPECT_GE(requests[1].time - requests[0].time, 3.0) << "the provider waits 3 s after the version check";
    // Both the restart check and the terminate body identify the device by the lab client's MAC
    // address.
    EXPECT_EQ(requests[1].query.value("deviceId"), lab.clientMAC);
    EXPECT_EQ(requests[1].query.value("subId"), QStringLiteral("S1"));
    EXPECT_EQ(requests[3].body.value("deviceId").toString(), lab.clientMAC)
        << requests[3].body.keys().join(',').toStdString();

    // After a normal connect, the status file holds "idle".
    EXPECT_EQ(e2e->statusFile(), QByteArray("idle"));
    EXPECT_TRUE(lab.fetchTarget().startsWith("10.8.0.")) << "the target sees the tunnel's address";
    const QByteArray routes = lab.routes();
    EXPECT_TRUE(routes.contains("0.0.0.0/1 dev kxtun0")) << routes.toStdString();
    EXPECT_FALSE(routes.contains("192.0.2.0")) << "the pushed route is not taken";
    EXPECT_TRUE(readFile("/etc/resolv.conf").contains("nameserver 10.8.0.1"));
    const auto info = e2e->message("\"connectInfo\"");
    ASSERT_TRUE(info);
    // "pip" carries the public IP of the default Answers.
    EXPECT_TRUE(info->contains("\"pip\":\"198.51.100.7\""));

    e2e->stopTunnel();
    ASSERT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 15s));
    EXPECT_TRUE(e2e->waitForNoTunnelProcesses(10s)) << "openvpn or the extension outlived the stop";
    // After the stop, routes, DNS and reachability must equal the snapshots taken before the
    // start.
    EXPECT_EQ(lab.routes(), routesBefore);
    EXPECT_EQ(lab.routes6(), routes6Before);
    EXPECT_EQ(readFile("/etc/resolv.conf"), resolvBefore);
    EXPECT_TRUE(lab.fetchTarget(2).isEmpty()) << "the target is out of reach again";
    expectNoSecretInOutput();
}

/// Everything of the client namespace's network a tunnel may change.
QByteArray networkState()
{
    // The output of every command and then the resolver file is appended into one array, so a
    // single byte comparison covers all of it.
    QByteArray state;
    for (const QStringList &arguments :
        { QStringList { "-4", "route", "show", "table", "all" }, QStringList { "-6", "route", "show", "table", "all" },
            QStringList { "-4", "rule" }, QStringList { "-6", "rule" }, QStringList { "-o", "addr" } })
        state += NetLab::run("ip", arguments);
    return state + readFile("/etc/resolv.conf");
}

TEST_F(TunnelEndToEndNetnsTest, AProviderThatDiesLeavesTheNetworkAsItWas)
{
    struct Case {
        const char *name;
        bool hostDiesToo;
    };
    // Either only the extension dies while the host lives on, or the host dies with its tunnel and
    // is started again.
    const Case cases[] = {
        { "extension killed with SIGKILL while connected", false },
        { "host killed with it, then started again", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Default answers, no status file and an empty request log for each case.
        e2e->beginRun([](auto &) {});
        const QByteArray before = networkState();
        ASSERT_TRUE(e2e->startTunnel());
        const auto replies
            = pollStatus([&](const auto &seen) { return !seen.isEmpty() && seen.last() == kConnectedReply; }, 40s);
        ASSERT_EQ(replies.value(replies.size() - 1), kConnectedReply) << e2e->hostOutput().right(3000).toStdString();
        ASSERT_TRUE(e2e->waitForStatus(VPNStatus::connected, 15s));
        const QByteArray connected = networkState();
        // This IPv6 route appears while connected and shows that the tunnel changed the
        // namespace's network.
        ASSERT_TRUE(connected.contains("unreachable 8000::/1")) << connected.toStdString();
        ASSERT_TRUE(connected.contains("nameserver 10.8.0.1"));

        if (c.hostDiesToo) {
            e2e->killHostWithItsTunnel();
            ASSERT_TRUE(e2e->waitForNoTunnelProcesses(10s));
            // Once the host and extension are dead, the change is still in place. The equality
            // check at the end then depends on the restarted host undoing it.
            EXPECT_TRUE(networkState().contains("unreachable 8000::/1")) << "nothing undid it before the restart";
            ASSERT_TRUE(e2e->restartHost()) << e2e->hostOutput().right(3000).toStdString();
        } else {
            const qint64 extension = e2e->extensionProcess();
            ASSERT_NE(extension, 0);
            ::kill(pid_t(extension), SIGKILL);
            ASSERT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 15s));
            ASSERT_TRUE(e2e->waitForNoTunnelProcesses(10s));
        }
        // The whole network state must match the snapshot from before this case started.
        EXPECT_EQ(networkState(), before);
        EXPECT_TRUE(e2e->lab().fetchTarget(2).isEmpty()) << "the target is out of reach again";
    }
}

TEST_F(TunnelEndToEndNetnsTest, FailuresEndTheTunnelAsDesigned)
{
    const NetLab &lab = e2e->lab();
    const QByteArray routesBefore = lab.routes();

    struct Case {
        const char *name;
        std::function<void(E2ELab::Answers &)> answers;
        std::function<void()> before;
        std::function<void()> check;
    };
    // Both helpers search the host's whole accumulated output. The loop below empties the host log
    // files before each case.
    auto hostSaid = [&](const char *text) { return e2e->hostOutput().contains(text); };
    auto countOf = [&](const char *text) { return e2e->hostOutput().count(text); };

    const Case cases[] = {
        { "wrong password", [&](auto &a) { a.accessPassword = QStringLiteral("not the password"); }, [] {},
            [&] {
                // The host may still show the last tunnel's status: wait for what the extension says.
                EXPECT_TRUE(kxtest::spinUntil([&] { return hostSaid("!!!!🛑[fatal: true"); }, 30s));
                EXPECT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 30s));
                EXPECT_TRUE(hostSaid("[Log] AUTH_FAILED")) << e2e->hostOutput().right(6000).toStdString();
                EXPECT_TRUE(hostSaid("🛑 계정정보 불일치"));
                EXPECT_TRUE(hostSaid("!!!!🛑[fatal: true, message: AUTH_FAILED]"))
                    << "status became the module error";
                EXPECT_EQ(e2e->statusFile(), QByteArray("idle")) << "an engine failure is no complete stop";
            } },
        { "terminate refused", [&](auto &a) { a.terminateAccepted = false; }, [] {},
            [&] {
                // A refused terminate writes "stop" into the status file and ends the tunnel
                // completely.
                EXPECT_TRUE(kxtest::spinUntil([&] { return e2e->statusFile() == QByteArray("stop"); }, 30s));
                EXPECT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 30s));
                EXPECT_TRUE(hostSaid("🛑 완전 중지, 재시작 X 🛑"));
                EXPECT_EQ(paths(e2e->requests()).last(), QStringLiteral("/api/v2/app/terminate"));
                // Every later start cancels at once, without a word to the web API.
                e2e->clearRequests();
                QFile::resize(lab.dir + "/host.err", 0);
                // A start with "stop" still in the status file ends without any request, which the
                // empty log below proves.
                ASSERT_TRUE(e2e->startTunnel());
                EXPECT_TRUE(kxtest::spinUntil([&] { return hostSaid("OpenVPN Prev Connect Loop Status: stop"); }, 30s));
                EXPECT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 15s));
                // Gives any late request time to reach the fake API's log before the log is
                // checked for emptiness.
                QThread::msleep(500);
                EXPECT_TRUE(e2e->requests().isEmpty());
            } },
        { "unauthorized and the renewal fails", [&](auto &a) { a.restartStatus = 401; }, [] {},
            [&] {
                EXPECT_TRUE(kxtest::spinUntil([&] { return e2e->statusFile() == QByteArray("stop"); }, 30s));
                EXPECT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 30s));
                const auto requests = e2e->requests();
                // A 401 on the restart check leads to one renewal on the same path. When that also
                // gets 401, the provider stops with no further calls.
                ASSERT_EQ(paths(requests),
                    (QStringList {
                        "/api/v1/config/version/mac", "/api/v1/app/restart/status", "/api/v1/app/restart/status" }));
                EXPECT_EQ(requests[2].headers.value("qova-rt"), QStringLiteral("rt-123"))
                    << "the renewal carried the token";
            } },
        { "stop left in the status file", [](auto &) {}, [&] { e2e->writeStatusFile("stop"); },
            [&] {
                EXPECT_TRUE(kxtest::spinUntil([&] { return hostSaid("OpenVPN Prev Connect Loop Status: stop"); }, 30s));
                EXPECT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 15s));
                QThread::msleep(500);
                EXPECT_TRUE(e2e->requests().isEmpty());
                // The provider only reads the status file: "stop" is still there afterwards.
                EXPECT_EQ(e2e->statusFile(), QByteArray("stop")) << "only the application deletes it";
            } },
        { "refused profile", [&](auto &a) { a.profile += QStringLiteral("up /bin/sh\n"); }, [] {},
            [&] {
                // Five attempts, then a reset that waits 5 s and asks to terminate again.
                EXPECT_TRUE(kxtest::spinUntil([&] { return countOf("🔄 연결 시도") >= 10; }, 25s));
                // Exactly 10 connection-attempt markers: five attempts in each of two cycles, with
                // a reset between them.
                EXPECT_EQ(countOf("🔄 연결 시도"), 10) << "five attempts in each of two cycles";
                EXPECT_GE(countOf("🟣 reset"), 1);
                const auto requests = e2e->requests();
                QList<double> terminates;
                for (const auto &request : requests)
                    if (request.path == QLatin1String("/api/v2/app/terminate"))
                        terminates << request.time;
                ASSERT_EQ(terminates.size(), 2);
                // Each reset sends terminate again, at least 5 seconds after the previous one, so
                // two cycles give exactly two terminates.
                EXPECT_GE(terminates[1] - terminates[0], 5.0);
                EXPECT_FALSE(hostSaid("provide try")) << "a refused profile gets no credentials";
                e2e->stopTunnel();
                EXPECT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 15s));
            } },
        { "server gone after connect",
            [&](auto &a) { a.profile += QStringLiteral("server-poll-timeout 2\nconnect-retry 1 1\n"); }, [] {},
            [&] {
                const auto connected = pollStatus(
                    [&](const auto &seen) { return !seen.isEmpty() && seen.last() == kConnectedReply; }, 40s);
                ASSERT_EQ(connected.value(connected.size() - 1), kConnectedReply);
                ASSERT_TRUE(e2e->waitForStatus(VPNStatus::connected, 15s));
                e2e->lab().lab({ "link", "down" });
                auto counts = [](const QList<QByteArray> &seen) {
                    QList<int> list;
                    for (const auto &reply : seen)
                        if (reply.startsWith(R"({"reassarting":{"count":)"))
                            list << reply.mid(24).chopped(2).toInt();
                    return list;
                };
                const auto replies = pollStatus([&](const auto &seen) { return counts(seen).size() >= 2; }, 40s, 200ms);
                // The link comes back before the assertions, so a failing ASSERT cannot leave it
                // down for the cases that follow.
                e2e->lab().lab({ "link", "up" });
                const QList<int> seen = counts(replies);
                ASSERT_GE(seen.size(), 2) << replies.join(' ').toStdString();
                EXPECT_GE(seen.first(), 1);
                EXPECT_GT(seen.last(), seen.first()) << "the count grows with every reconnect";
                e2e->stopTunnel();
                EXPECT_TRUE(e2e->waitForStatus(VPNStatus::disconnected, 15s));
            } },
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e2e->beginRun(c.answers);
        // Both host log files in the lab directory are emptied, so each case starts with empty
        // host logs.
        QFile::resize(lab.dir + "/host.err", 0);
        QFile::resize(lab.dir + "/host.out", 0);
        // Runs the case's preparation, such as leaving "stop" in the status file, after beginRun
        // has removed that file.
        c.before();
        ASSERT_TRUE(e2e->startTunnel());
        c.check();
        EXPECT_TRUE(e2e->waitForNoTunnelProcesses(10s));
        // Every case must leave the IPv4 routes as they were before the first case ran.
        EXPECT_EQ(lab.routes(), routesBefore);
        expectNoSecretInOutput();
    }
}

} // namespace
