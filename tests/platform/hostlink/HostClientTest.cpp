// The application's link to the tunnel host: no host running, a host that takes
// requests and does not answer, and a host whose status events cross the
// replies that carry a status snapshot.
#include "platform/hostlink/HostClient.h"

#include "platform/async/Clock.h"
#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/Protocol.h"
#include "platform/hostlink/TunnelProviderManager.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInHost.h"

#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kx;
using namespace kx::hostlink;

namespace {

/// Leaves a socket file that nobody listens on, as a host that crashed does.
void leaveStaleSocket(const QString &path)
{
    // Binding creates the socket file, and closing without listening leaves a path that refuses
    // connections.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // `sun_path` must also keep room for the terminating zero that the zero-initialised address
    // supplies.
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
}

TEST(HostClientTest, HostThatIsNotRunningFailsEveryWaitingCallAtOnce)
{
    struct Case {
        const char *name;
        bool staleSocket;
    };
    const Case cases[] = {
        { "no socket", false },
        { "stale socket of a crashed host", true },
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own socket name, with spaces turned into dashes, so "no socket"
        // becomes "no-socket".
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (c.staleSocket)
            leaveStaleSocket(path);
        HostClient client(path);
        // Several callers at once, as at the application's start: each gets the failure, none waits for
        // the connect time-out (seconds).
        int failed = 0;
        // The client and counter are passed as arguments, so the coroutine frame holds its own
        // copies of the pointers.
        auto call = [](HostClient *client, int *failed) -> QCoro::Task<void> {
            try {
                co_await client->call(request::loadAll);
            } catch (const PlatformError &error) {
                EXPECT_TRUE(error.is(HostError::domain, HostError::notConnected)) << error.what();
                ++*failed;
            }
        };
        auto first = call(&client, &failed);
        auto second = call(&client, &failed);
        auto third = call(&client, &failed);
        // One second is far below the connect time-out, so success here shows that the failure is
        // immediate.
        EXPECT_TRUE(kxtest::spinUntil([&] { return failed == 3; }, std::chrono::seconds(1)));
        // Reached with a failure only if the calls were slow; it separates late calls from ones
        // that never end.
        EXPECT_TRUE(kxtest::spinUntil([&] { return failed == 3; }, std::chrono::seconds(20))) << "calls never ended";
        EXPECT_FALSE(client.isConnected());
    }
}

/// A host that answers every request with `answer(request)` followed, in the
/// same write, by whatever frames `after(request)` adds.
class ScriptedHost {
public:
    using Script = std::function<QList<QJsonObject>(const QString &request, const QJsonObject &body)>;

    // Each connection gets its own FrameCodec, shared with its readyRead handler. Every request
    // gets the default reply `{id, result:{}}` unless the script returns frames. Returned frames
    // that have no event key are stamped with the request's id, so they read as replies. All
    // frames for one request are written in a single write, so the client receives a reply and an
    // event together.
    explicit ScriptedHost(Script script)
        : m_script(std::move(script))
    {
        // The server listens inside a fresh temporary directory; `path()` returns the full name
        // the client connects to.
        m_server.listen(m_dir.filePath(QStringLiteral("host")));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            auto *socket = m_server.nextPendingConnection();
            auto codec = std::make_shared<FrameCodec>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, codec] {
                codec->append(socket->readAll());
                while (auto frame = codec->next()) {
                    const auto id = frame->value(kId);
                    QByteArray out = FrameCodec::encode(QJsonObject { { kId, id }, { kResult, QJsonObject {} } });
                    const auto frames = m_script(frame->value(kRequest).toString(), frame->value(kBody).toObject());
                    if (!frames.isEmpty()) {
                        out.clear();
                        for (auto reply : frames) {
                            if (!reply.contains(kEvent))
                                reply.insert(kId, id);
                            out += FrameCodec::encode(reply);
                        }
                    }
                    socket->write(out);
                }
            });
        });
    }
    QString path() const { return m_server.fullServerName(); }

private:
    // Declared before the server, so the directory exists before listening starts and is removed
    // only after the server is gone.
    QTemporaryDir m_dir;
    QLocalServer m_server;
    Script m_script;
};

// Builds a profile with identifier "p1" whose connection status is sent as an integer.
QJsonObject profileIn(VPNStatus status)
{
    return QJsonObject { { key::identifier, QStringLiteral("p1") },
        { key::connection, QJsonObject { { key::status, int(status) } } } };
}

TEST(HostClientTest, AStatusEventNewerThanAReplysSnapshotStands)
{
    // The host stops the tunnel while the application reloads the profile: the
    // reply carries "disconnecting", the event right behind it "disconnected".
    // The reply's waiter resumes later than the event is handled; the older
    // snapshot must not overwrite the newer status (nothing else will come).
    ScriptedHost host([](const QString &request, const QJsonObject &) -> QList<QJsonObject> {
        if (request == request::loadAll)
            return { QJsonObject {
                { kResult, QJsonObject { { key::profiles, QJsonArray { profileIn(VPNStatus::connected) } } } } } };
        // The reply's snapshot says disconnecting, and the event written right behind it says
        // disconnected.
        if (request == request::load)
            return {
                QJsonObject { { kResult, QJsonObject { { key::profile, profileIn(VPNStatus::disconnecting) } } } },
                QJsonObject { { kEvent, event::tunnelStatus },
                    { kBody,
                        QJsonObject { { key::identifier, QStringLiteral("p1") },
                            { key::status, int(VPNStatus::disconnected) } } } },
            };
        // An empty list falls back to the default empty result, which is what the subscribe gets.
        return {};
    });
    HostClient client(host.path());
    const auto managers = kxtest::runTask(TunnelProviderManager::loadAllFromPreferences(&client));
    ASSERT_EQ(managers.size(), 1);
    const auto &manager = managers.first();
    // After loadAll, the status is taken from the snapshot, which says connected.
    EXPECT_EQ(manager->connection().status(), VPNStatus::connected);

    kxtest::runTask(manager->loadFromPreferences());
    // The newer event must outlive the older snapshot that is applied later.
    EXPECT_EQ(manager->connection().status(), VPNStatus::disconnected);
}

/// One call's outcome, read while the event loop runs.
struct CallOutcome {
    // Set once the call has ended by a result, an error or a cancellation; exactly one of these
    // three is filled.
    bool ended = false;
    std::optional<QJsonObject> result;
    std::optional<PlatformError> error;
    bool cancelled = false;
};

// The request is taken by value, so it lives in the coroutine frame. Exceptions other than
// PlatformError and CancellationError are not caught here.
QCoro::Task<void> callInto(HostClient *client, QString request, CancelToken token, CallOutcome *outcome)
{
    try {
        outcome->result = co_await client->call(request, {}, token);
    } catch (const PlatformError &error) {
        outcome->error = error;
    } catch (const CancellationError &) {
        outcome->cancelled = true;
    }
    outcome->ended = true;
}

std::optional<QJsonObject> answerSubscribe(const QString &request, const QJsonObject &)
{
    // Answers only the subscribe with an empty object. It returns nullopt for every other request,
    // and these tests rely on such a request being left unanswered.
    return request == request::subscribe ? std::optional<QJsonObject>(QJsonObject {}) : std::nullopt;
}

bool notAnswering(const CallOutcome &outcome)
{
    return outcome.error && outcome.error->is(HostError::domain, HostError::notAnswering);
}

TEST(HostClientTest, AHostThatTakesRequestsAndDoesNotAnswerFailsThemAtTheirDeadline)
{
    struct Case {
        const char *name;
        bool answersSubscribe; // else stuck at the new connection's subscribe
        QString request;
        Duration deadline;
    };
    // The personal VPN's remove is held to its own deadline rather than the general request
    // deadline.
    const Case cases[] = {
        { "stuck at the subscribe", false, request::loadAll, HostClient::requestDeadline },
        { "stuck at a request", true, request::start, HostClient::requestDeadline },
        { "stuck at the personal VPN's remove", true, personal::request::remove, HostClient::personalRemoveDeadline },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::StandInHost host;
        if (c.answersSubscribe)
            host.answerWith(answerSubscribe);
        VirtualClock clock;
        HostClient client(host.path());
        client.setDeadlineClock(&clock);
        CallOutcome outcome;
        auto call = callInto(&client, c.request, {}, &outcome);
        // Read by the host: its deadline runs from before it was sent.
        const QString owed = c.answersSubscribe ? c.request : request::subscribe;
        ASSERT_TRUE(kxtest::spinUntil([&] { return host.requestNames().contains(owed); }));
        // The clock stops 1 ms short of the deadline. The 50 ms of real spinning gives the client
        // a chance to end early, which it must not take.
        clock.advance(c.deadline - std::chrono::milliseconds(1));
        kxtest::spinUntil([&] { return outcome.ended; }, std::chrono::milliseconds(50));
        EXPECT_FALSE(outcome.ended) << "ended before its deadline";
        // The last millisecond crosses the deadline, and only then may the call fail.
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(kxtest::spinUntil([&] { return outcome.ended; }));
        EXPECT_TRUE(notAnswering(outcome)) << (outcome.error ? outcome.error->what() : "no error");
        EXPECT_EQ(outcome.error->message(), QStringLiteral("the tunnel host does not answer"));
        if (!c.answersSubscribe) {
            // The link that never subscribed is dropped: the next call connects again.
            host.answerWith(answerSubscribe);
            CallOutcome next;
            auto again = callInto(&client, request::status, {}, &next);
            ASSERT_TRUE(kxtest::spinUntil([&] { return host.requestNames().contains(request::status); }));
            // Two connections and two subscribes show that the client made a new connection rather
            // than reusing the abandoned one.
            EXPECT_EQ(host.connections(), 2);
            EXPECT_EQ(host.requestNames().count(request::subscribe), 2);
            // Ended before the clock goes.
            clock.advance(HostClient::requestDeadline);
            ASSERT_TRUE(kxtest::spinUntil([&] { return next.ended; }));
        }
    }
}

TEST(HostClientTest, ARequestGivenUpOnLeavesTheLinkUpAndItsLateReplyIsDropped)
{
    enum class GiveUp { deadline, cancel };
    struct Case {
        const char *name;
        GiveUp how;
    };
    const Case cases[] = {
        { "past its deadline", GiveUp::deadline },
        { "cancelled by its caller", GiveUp::cancel },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::StandInHost host;
        host.answerWith(answerSubscribe);
        VirtualClock clock;
        HostClient client(host.path());
        client.setDeadlineClock(&clock);
        int linksLost = 0;
        // Counts lost links; the late reply must not make the client drop its link.
        QObject::connect(&client, &HostClient::linkLost, [&] { ++linksLost; });
        const CancelToken token = CancelToken::make();
        CallOutcome outcome;
        auto call = callInto(&client, request::start, token, &outcome);
        ASSERT_TRUE(kxtest::spinUntil([&] { return host.requestNames().contains(request::start); }));
        if (c.how == GiveUp::deadline)
            clock.advance(HostClient::requestDeadline);
        else
            token.cancel();
        ASSERT_TRUE(kxtest::spinUntil([&] { return outcome.ended; }));
        // A caller's cancel shows up as cancellation, and a passed deadline shows up as
        // notAnswering; exactly one applies in each case.
        EXPECT_EQ(outcome.cancelled, c.how == GiveUp::cancel);
        EXPECT_EQ(notAnswering(outcome), c.how == GiveUp::deadline);

        // The host wakes up and answers everything it owes, then the next request.
        host.answerWith(
            [](const QString &, const QJsonObject &) { return std::optional<QJsonObject>(QJsonObject {}); });
        // Answers the abandoned start, the last request the host holds, with a late body that no
        // caller waits for any more.
        kxtest::StandInHost::reply(host.requests().last(), QJsonObject { { key::status, 1 } });
        CallOutcome next;
        auto again = callInto(&client, request::status, {}, &next);
        ASSERT_TRUE(kxtest::spinUntil([&] { return next.ended; }));
        EXPECT_TRUE(next.result.has_value()) << (next.error ? next.error->what() : "cancelled");
        EXPECT_TRUE(client.isConnected());
        EXPECT_EQ(linksLost, 0);
        // One connection throughout shows that giving up on a request never reconnected the link.
        EXPECT_EQ(host.connections(), 1);
    }
}

} // namespace
