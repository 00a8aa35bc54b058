/*
 * Tests the event-loop ViciClient and the ViciBlockingClient against fake daemons on Unix sockets.
 * FakeDaemon runs on a QLocalServer in the test's own event loop. It records each decoded packet
 * in `received` and answers with raw bytes from a script, so a test can send valid frames, cut or
 * malformed bytes, or nothing at all. ThreadDaemon serves one connection from its own thread,
 * because the blocking client runs with no event loop. The tests cover events arriving before
 * replies, streamed commands, each error class, time-outs, unreachable sockets and commands sent
 * at once.
 */
#include "platform/vici/ViciClient.h"

#include "platform/vici/ViciBlockingClient.h"
#include "platform/vici/ViciErrors.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kx::vici;

namespace {

// Builds a reply with "success" set to yes or no and an optional errmsg.
ViciMessage successReply(bool ok, const char *errmsg = nullptr)
{
    ViciMessage m;
    m.set("success", ok ? "yes" : "no");
    if (errmsg)
        m.set("errmsg", errmsg);
    return m;
}

// Frames a packet with the codec the client itself decodes with, so the fakes' valid answers match
// the client's framing.
QByteArray framed(ViciPacket::Type type, QByteArray name = {}, ViciMessage message = {})
{
    return ViciCodec::frame({ type, std::move(name), std::move(message) });
}

// A stand-in for the daemon's socket: every request goes to a script that
// returns the raw bytes to answer with.
class FakeDaemon {
public:
    /// An answer ending in this marker is sent without it, then the socket is closed.
    static inline const QByteArray CloseAfter = "<close>";

    using Script = std::function<QByteArray(const ViciPacket &)>;

    explicit FakeDaemon(Script script)
        : m_script(std::move(script))
    {
        // Listens on charon.vici inside a temporary directory that lives as long as the daemon.
        m_path = m_dir.filePath("charon.vici");
        m_server.listen(m_path);
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            auto *peer = m_server.nextPendingConnection();
            // One codec per connection, shared with the read handler, keeps a partial packet until
            // the rest arrives. Several packets in one read are each answered in turn.
            auto codec = std::make_shared<ViciCodec>();
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer, codec] {
                codec->feed(peer->readAll());
                while (auto packet = codec->takePacket()) {
                    received.push_back(*packet);
                    const QByteArray answer = m_script(*packet);
                    // Sends the answer minus the marker, then disconnects and returns; any further
                    // packets from that read go unanswered.
                    if (answer.endsWith(CloseAfter)) {
                        peer->write(answer.chopped(CloseAfter.size()));
                        peer->flush();
                        peer->disconnectFromServer();
                        return;
                    }
                    peer->write(answer);
                    peer->flush();
                }
            });
        });
    }

    QString path() const { return m_path; }
    // Packets in the order they arrived, registrations included.
    std::vector<ViciPacket> received;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QLocalServer m_server;
    Script m_script;
};

} // namespace

TEST(ViciClientTest, DeliversEventsThatArriveBeforeTheReply)
{
    // Registrations get an EventConfirm. A command gets a control-log event followed by its
    // response, both in one write.
    FakeDaemon daemon([](const ViciPacket &p) -> QByteArray {
        if (p.type == ViciPacket::Type::EventRegister || p.type == ViciPacket::Type::EventUnregister)
            return framed(ViciPacket::Type::EventConfirm);
        ViciMessage log;
        log.set("msg", "establishing CHILD_SA");
        return framed(ViciPacket::Type::Event, "control-log", log)
            + framed(ViciPacket::Type::CmdResponse, {}, successReply(true));
    });
    ViciClient client;
    kxtest::runTask(client.connectTo(daemon.path()));
    std::vector<QByteArray> events;
    QObject::connect(&client, &ViciClient::eventReceived,
        [&](const QByteArray &name, const ViciMessage &m) { events.push_back(name + ":" + *m.value("msg")); });
    kxtest::runTask(client.registerEvent("control-log"));
    const ViciMessage reply = kxtest::runTask(client.command("initiate", ViciMessage().set("child", "vpn")));
    EXPECT_TRUE(ViciClient::succeeded(reply));
    // The event that came before the reply was still delivered through eventReceived.
    EXPECT_EQ(events, (std::vector<QByteArray> { "control-log:establishing CHILD_SA" }));
    // Two packets: the registration, then initiate with its child argument.
    ASSERT_EQ(daemon.received.size(), 2u);
    EXPECT_EQ(daemon.received[1].name, QByteArray("initiate"));
    EXPECT_EQ(daemon.received[1].message.value("child"), QByteArray("vpn"));
}

TEST(ViciClientTest, StreamedCommandCollectsItsEventsAndUnregisters)
{
    // Confirms registration and unregistration. A command's answer mixes two list-sa events with a
    // log event before the response.
    FakeDaemon daemon([](const ViciPacket &p) -> QByteArray {
        if (p.type != ViciPacket::Type::CmdRequest)
            return framed(ViciPacket::Type::EventConfirm);
        ViciMessage sa;
        sa.addSection("vpn").set("state", "ESTABLISHED");
        ViciMessage noise;
        noise.set("msg", "unrelated");
        return framed(ViciPacket::Type::Event, "list-sa", sa) + framed(ViciPacket::Type::Event, "log", noise)
            + framed(ViciPacket::Type::Event, "list-sa", ViciMessage()) + framed(ViciPacket::Type::CmdResponse);
    });
    ViciClient client;
    kxtest::runTask(client.connectTo(daemon.path()));
    const auto streamed
        = kxtest::runTask(client.streamedCommand("list-sas", ViciMessage().set("noblock", "yes"), "list-sa"));
    // Only the events named in the call are collected, the empty one included; the log event is
    // left out.
    ASSERT_EQ(streamed.events.size(), 2u);
    EXPECT_EQ(streamed.events[0].section("vpn")->value("state"), QByteArray("ESTABLISHED"));
    // streamedCommand registers for list-sa, sends list-sas, and unregisters after the response.
    ASSERT_EQ(daemon.received.size(), 3u);
    EXPECT_EQ(daemon.received[0].type, ViciPacket::Type::EventRegister);
    EXPECT_EQ(daemon.received[2].type, ViciPacket::Type::EventUnregister);
    EXPECT_EQ(daemon.received[2].name, QByteArray("list-sa"));
}

TEST(ViciClientTest, ReportsEachKindOfFailure)
{
    struct Case {
        const char *name;
        QByteArray answer;
        bool registration;
        std::function<void(const std::exception_ptr &)> check;
    };
    // Rethrows the stored exception so each checker can test its concrete class with dynamic_cast.
    // An ASSERT inside a checker only ends that checker.
    auto expect = [](auto checker) {
        return [checker](const std::exception_ptr &error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                checker(e);
            }
        };
    };
    const Case cases[] = {
        { "unknown command", framed(ViciPacket::Type::CmdUnknown), false, expect([](const std::exception &e) {
             ASSERT_NE(dynamic_cast<const ViciUnknownCommandError *>(&e), nullptr) << e.what();
         }) },
        { "unknown event", framed(ViciPacket::Type::EventUnknown), true, expect([](const std::exception &e) {
             ASSERT_NE(dynamic_cast<const ViciUnknownCommandError *>(&e), nullptr) << e.what();
         }) },
        { "success = no", framed(ViciPacket::Type::CmdResponse, {}, successReply(false, "no trusted RSA public key")),
            false, expect([](const std::exception &e) {
                auto *error = dynamic_cast<const ViciCommandError *>(&e);
                ASSERT_NE(error, nullptr) << e.what();
                EXPECT_EQ(error->message(), QByteArray("no trusted RSA public key"));
            }) },
        { "oversized segment", QByteArray("\x10\x00\x00\x00", 4), false, expect([](const std::exception &e) {
             ASSERT_NE(dynamic_cast<const ViciConnectionError *>(&e), nullptr) << e.what();
         }) },
        { "garbage reply", QByteArray("\x00\x00\x00\x02\x01\x09", 6), false, expect([](const std::exception &e) {
             ASSERT_NE(dynamic_cast<const ViciConnectionError *>(&e), nullptr) << e.what();
         }) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = c.answer;
        // A new daemon and client per case. The script holds its own copy of the answer, taken
        // before the loop moves on.
        FakeDaemon daemon([answer](const ViciPacket &) -> QByteArray { return answer; });
        ViciClient client;
        kxtest::runTask(client.connectTo(daemon.path()));
        std::exception_ptr error;
        try {
            // Registration cases go through registerEvent, the others through command.
            if (c.registration)
                kxtest::runTask(client.registerEvent("no-such-event"));
            else
                kxtest::runTask(client.command("initiate"));
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error) << "no error";
        c.check(error);
    }
}

TEST(ViciClientTest, PeerClosingMidPacketFailsTheCommandInsteadOfHanging)
{
    FakeDaemon daemon([&](const ViciPacket &) -> QByteArray {
        // The first 6 bytes of a valid reply, then the connection closes.
        return framed(ViciPacket::Type::CmdResponse, {}, successReply(true)).left(6) + FakeDaemon::CloseAfter;
    });
    ViciClient client;
    kxtest::runTask(client.connectTo(daemon.path()));
    // The second attempt runs on the client the first one left disconnected, and must fail the
    // same way instead of hanging.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            kxtest::runTask(client.command("version"));
            ADD_FAILURE() << "answered";
        } catch (const ViciConnectionError &error) {
            // A daemon that went away is not one that hangs.
            EXPECT_EQ(dynamic_cast<const ViciTimeoutError *>(&error), nullptr) << error.what();
        }
        EXPECT_FALSE(client.isConnected());
    }
}

TEST(ViciClientTest, ConcurrentCommandsTakeTurnsOnTheOneConnection)
{
    FakeDaemon daemon([](const ViciPacket &p) -> QByteArray {
        ViciMessage reply = successReply(true);
        // Each reply echoes the command's name, so the order of answers shows the order in which
        // requests were served.
        reply.set("echo", p.name);
        return framed(ViciPacket::Type::CmdResponse, {}, reply);
    });
    ViciClient client;
    kxtest::runTask(client.connectTo(daemon.path()));
    std::vector<QByteArray> answers;
    auto one = [&](QByteArray name) -> QCoro::Task<void> {
        const ViciMessage reply = co_await client.command(name);
        answers.push_back(*reply.value("echo"));
    };
    // All three commands are started before the event loop runs; the tasks are kept in variables
    // until the answers are in.
    auto a = one("version");
    auto b = one("stats");
    auto c = one("list-conns");
    // Runs the event loop until all three answers arrive, or fails when the wait runs out.
    ASSERT_TRUE(kxtest::spinUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<QByteArray> { "version", "stats", "list-conns" }));
}

TEST(ViciClientTest, APacketThatCannotBeFramedFailsAloneAndFreesTheClient)
{
    // A password over 64 KiB cannot travel as a VICI value: that command fails with the codec's error, and the
    // next command goes out as usual instead of waiting for ever behind it.
    FakeDaemon daemon(
        [](const ViciPacket &) -> QByteArray { return framed(ViciPacket::Type::CmdResponse, {}, successReply(true)); });
    ViciClient client;
    kxtest::runTask(client.connectTo(daemon.path()));
    // 70000 is past the 65535-byte limit the error message names.
    const QByteArray longPassword(70000, 'x');
    try {
        kxtest::runTask(client.command("load-shared", ViciMessage().set("data", longPassword)));
        FAIL() << "a 70000-byte value was sent";
    } catch (const ViciError &e) {
        EXPECT_NE(std::string(e.what()).find("longer than 65535"), std::string::npos) << e.what();
    }
    // The 5-second bound on runTask fails the test instead of waiting for ever when the client is
    // still stuck behind the failed command.
    EXPECT_TRUE(ViciClient::succeeded(kxtest::runTask(client.command("version"), std::chrono::seconds(5))));
    // The daemon saw only "version", so the packet that could not be framed never reached the
    // socket.
    ASSERT_EQ(daemon.received.size(), 1u);
    EXPECT_EQ(daemon.received[0].name, QByteArray("version"));
}

TEST(ViciClientTest, SilentDaemonFailsTheCommandAfterTheReplyTimeout)
{
    // An empty answer writes nothing, so the daemon reads every request and stays silent.
    FakeDaemon daemon([](const ViciPacket &) -> QByteArray { return {}; });
    ViciClient client;
    client.setReplyTimeout(std::chrono::milliseconds(100));
    kxtest::runTask(client.connectTo(daemon.path()));
    // Told apart from a daemon that went away: this one runs, and hangs. So is every later call.
    EXPECT_THROW(kxtest::runTask(client.command("version")), ViciTimeoutError);
    // The time-out leaves the client disconnected.
    EXPECT_FALSE(client.isConnected());
    EXPECT_THROW(kxtest::runTask(client.command("version")), ViciTimeoutError);
}

TEST(ViciClientTest, UnreachableSocketIsAConnectionErrorAtOnce)
{
    // The time-out is far longer than the test may take: nothing that cannot answer is waited for.
    constexpr auto patience = std::chrono::hours(1);
    constexpr auto limit = std::chrono::seconds(10);
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain.vici"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    const QString unlistened = dir.filePath("unlistened.vici");
    // Bound but never listened on, so connecting to it is refused. It is closed at the end of the
    // test.
    const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address is zeroed and at most sizeof(sun_path) - 1 bytes are copied, so the path stays
    // NUL-terminated.
    std::strncpy(address.sun_path, QFile::encodeName(unlistened).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);

    // Three paths, none of which can answer: a missing file, a plain file and a socket with no
    // listener.
    for (const QString &path : { dir.filePath("absent.vici"), plain.fileName(), unlistened }) {
        SCOPED_TRACE(path.toStdString());
        ViciClient client;
        // patience is the connect time-out handed to the client; limit bounds the test's own wait,
        // so a client that waited would fail the test.
        EXPECT_THROW(kxtest::runTask(client.connectTo(path, patience), limit), ViciConnectionError);
        EXPECT_FALSE(client.isConnected());
    }
    ::close(bound);
}

namespace {

// A one-shot daemon on a plain socket in its own thread: the blocking client
// runs without an event loop, so the fake cannot use one either.
class ThreadDaemon {
public:
    // Binds and listens before the constructor returns, so the client can connect at once. Its
    // thread takes one connection, reads once, and sends the answer unless that answer is
    // "silent".
    ThreadDaemon(const QString &path, QByteArray answer)
        : m_answer(std::move(answer))
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        // sun_path was zero-initialised, so the copied path stays NUL-terminated.
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::listen(m_fd, 1);
        m_thread = std::thread([this] {
            // If accept fails, the thread ends without serving.
            const int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer < 0)
                return;
            char buffer[4096];
            (void)::recv(peer, buffer, sizeof(buffer), 0);
            if (m_answer != "silent")
                (void)::send(peer, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
            if (m_answer != "silent") {
                ::close(peer);
                return;
            }
            // Silent: hold the connection open until the client gives up.
            (void)::recv(peer, buffer, sizeof(buffer), 0);
            ::close(peer);
        });
    }
    // Joins the thread before closing the listening socket. The daemon is declared before the
    // client in the test, so the client is destroyed first, and a silent daemon's second recv can
    // return.
    ~ThreadDaemon()
    {
        m_thread.join();
        ::close(m_fd);
    }

private:
    QByteArray m_answer;
    int m_fd = -1;
    std::thread m_thread;
};

} // namespace

TEST(ViciBlockingClientTest, AnswersOrFailsWithoutAnEventLoop)
{
    ViciMessage ok;
    ok.set("success", "yes");
    struct Case {
        const char *name;
        QByteArray answer;
        bool succeeds;
    };
    // The blocking client skips an event that comes before the reply. It fails with some ViciError
    // on an unknown command, on a reply cut after 5 bytes, and on no answer at all.
    const Case cases[] = {
        { "reply", framed(ViciPacket::Type::CmdResponse, {}, ok), true },
        { "event before the reply",
            framed(ViciPacket::Type::Event, "log", ok) + framed(ViciPacket::Type::CmdResponse, {}, ok), true },
        { "unknown command", framed(ViciPacket::Type::CmdUnknown), false },
        { "closed mid-packet", framed(ViciPacket::Type::CmdResponse, {}, ok).left(5), false },
        { "no answer at all", "silent", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("charon.vici");
        // A fresh directory and daemon for each case, bound before connectTo runs.
        ThreadDaemon daemon(path, c.answer);
        ViciBlockingClient client;
        client.connectTo(path, std::chrono::milliseconds(300));
        if (c.succeeds) {
            EXPECT_TRUE(ViciClient::succeeded(client.request("terminate", {})));
        } else {
            // Any ViciError subclass satisfies a failing case.
            EXPECT_THROW(client.request("terminate", {}), ViciError);
        }
    }
}
