// The real keldrix-tunneld against members of its group, not just strangers:
// a member flooding their tunnel with messages, many uids holding every
// connection they may, callers connecting and hanging up in a loop, requests
// and bytes over a user's share, and callers the host refuses. The host's
// memory stays bounded, the tunnel stays up, and root is served throughout.

#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/PersonalProtocol.h"
#include "platform/hostlink/Protocol.h"
#include "platform/hostlink/TunnelProfile.h"
#include "platform/hostlink/TunnelProviderProtocol.h"
#include "platform/hostlink/VPNStatus.h"
#include "platform/tunneld/HostBounds.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kx;
using namespace kx::hostlink;
using kx::tunneld::HostBounds;
using kxtest::HostFixture;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

const QString kProvider = QStringLiteral("net.kxtest.app.systemextension");

int connectTo(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Resident memory of a process, in bytes.
qint64 residentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const auto &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

/// One raw connection of the test, sending its requests as fast as the host
/// takes them and collecting the replies by id.
struct RawConnection {
    int fd = -1;
    QByteArray out;
    qsizetype sent = 0;
    FrameCodec in;
    std::map<qint64, QJsonObject> replies;
    bool closed = false;
};

/// Pumps every connection until all is sent and nothing more came for `quiet`.
void pump(std::vector<RawConnection> &connections, std::chrono::milliseconds quiet)
{
    QElapsedTimer sinceLast;
    sinceLast.start();
    char buffer[65536];
    while (sinceLast.elapsed() < quiet.count()) {
        std::vector<pollfd> entries;
        for (const auto &c : connections)
            entries.push_back({ c.closed ? -1 : c.fd, short(POLLIN | (c.sent < c.out.size() ? POLLOUT : 0)), 0 });
        if (::poll(entries.data(), entries.size(), 50) <= 0)
            continue;
        for (size_t i = 0; i < entries.size(); ++i) {
            auto &c = connections[i];
            if (entries[i].revents & POLLOUT) {
                const auto count = ::send(
                    c.fd, c.out.constData() + c.sent, size_t(c.out.size() - c.sent), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (count > 0) {
                    c.sent += count;
                    sinceLast.restart();
                }
            }
            if (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const auto count = ::recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (count <= 0 && !(count < 0 && errno == EAGAIN)) {
                    c.closed = true;
                    continue;
                }
                if (count > 0)
                    c.in.append(QByteArray(buffer, count));
                while (auto frame = c.in.next())
                    if (frame->contains(kId))
                        c.replies[frame->value(kId).toInteger()] = *frame;
                sinceLast.restart();
            }
        }
    }
}

class HostLimitsTest : public ::testing::Test {
protected:
    void SetUp() override { host.addProvider(kProvider); }
    void TearDown() override { EXPECT_TRUE(host.running()) << "keldrix-tunneld ended during the test"; }

    kxtest::HostFixture host;
};

/// Requests wait for the provider for longer than any case here takes, so every message it is handed stays in
/// flight until the test ends.
const QStringList kPatientReplies { QStringLiteral("--provider-reply-ms"), QStringLiteral("600000") };

TEST_F(HostLimitsTest, MessageFloodWithASlowProviderLeavesTheHostBoundedAndTheTunnelUp)
{
    ASSERT_TRUE(host.start(kPatientReplies));
    auto manager = host.saveProfile(kProvider);
    const QString identifier = manager->profile().identifier;
    runTask(host.client().call(request::start, { { key::identifier, identifier } }));
    const auto status = [&] {
        return runTask(host.client().call(request::status, { { key::identifier, identifier } }))
            .value(key::status)
            .toInt();
    };
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::connected); }));
    const qint64 residentBefore = residentBytes(host.hostPid());

    // The provider never answers "hold": every message it takes stays in
    // flight, so the cases add up.
    struct Case {
        const char *name;
        int connections;
        int messagesEach;
        int padding;
    };
    const Case cases[] = {
        { .name = "large messages on many connections", .connections = 8, .messagesEach = 12, .padding = 600 << 10 },
        { .name = "many small messages on one connection", .connections = 1, .messagesEach = 60, .padding = 0 },
        { .name = "small messages on many connections", .connections = 8, .messagesEach = 20, .padding = 0 },
    };
    int heldInAll = 0;
    qint64 heldBytes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = "hold" + QByteArray(c.padding, 'x');
        const QString encoded = QString::fromLatin1(data.toBase64());
        std::vector<RawConnection> connections(size_t(c.connections));
        for (auto &connection : connections) {
            connection.fd = connectTo(QFile::encodeName(host.socketPath()));
            ASSERT_GE(connection.fd, 0);
            for (int id = 1; id <= c.messagesEach; ++id)
                connection.out += FrameCodec::encode(QJsonObject { { kId, id }, { kRequest, request::message },
                    { kBody, QJsonObject { { key::identifier, identifier }, { key::data, encoded } } } });
        }
        pump(connections, std::chrono::milliseconds(1500));
        int held = 0;
        for (const auto &connection : connections) {
            EXPECT_FALSE(connection.closed);
            EXPECT_EQ(connection.sent, connection.out.size());
            const int heldHere = c.messagesEach - int(connection.replies.size());
            EXPECT_LE(heldHere, HostBounds {}.messagesInFlight);
            held += heldHere;
            // Every message over a limit is answered at once with the error, never dropped.
            for (const auto &[id, reply] : connection.replies) {
                const auto error = PlatformError::fromJson(reply.value(kError).toObject());
                EXPECT_TRUE(error.is(HostError::domain, HostError::limitExceeded)) << error.what();
            }
        }
        EXPECT_GT(held, 0) << "the provider was never handed a message";
        heldInAll += held;
        heldBytes += qint64(held) * encoded.size();
        EXPECT_LE(heldInAll, HostBounds {}.queuedMessages);
        EXPECT_LE(heldBytes, HostBounds {}.queuedMessageBytes);
        for (const auto &connection : connections)
            ::close(connection.fd);
    }
    EXPECT_EQ(status(), int(VPNStatus::connected));
#ifndef __SANITIZE_ADDRESS__
    // Eight connections sent 55 MiB of messages: unbounded, the host would hold several times that.
    EXPECT_LT(residentBytes(host.hostPid()) - residentBefore, qint64(100) << 20);
#else
    (void)residentBefore;
#endif
    runTask(host.client().call(request::stop, { { key::identifier, identifier } }));
}

TEST_F(HostLimitsTest, AProviderThatNeverAnswersCannotHoldItsConnectionsStop)
{
    ASSERT_TRUE(host.start());
    auto manager = host.saveProfile(kProvider);
    const QString identifier = manager->profile().identifier;
    runTask(host.client().call(request::start, { { key::identifier, identifier } }));
    const auto status = [&] {
        return runTask(host.client().call(request::status, { { key::identifier, identifier } }))
            .value(key::status)
            .toInt();
    };
    ASSERT_TRUE(spinUntil([&] { return status() == int(VPNStatus::connected); }));
    // The provider never answers "hold".
    const auto messages = [&](int count) {
        QByteArray frames;
        for (int id = 1; id <= count; ++id)
            frames += FrameCodec::encode(QJsonObject { { kId, id }, { kRequest, request::message },
                { kBody,
                    QJsonObject { { key::identifier, identifier },
                        { key::data, QString::fromLatin1(QByteArray("hold").toBase64()) } } } });
        return frames;
    };
    const auto pumpUntil = [](std::vector<RawConnection> &connections, const std::function<bool()> &done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60 * 1000)
            pump(connections, std::chrono::milliseconds(200));
        return done();
    };

    // Every message ends with an error: over the connection's cap at once, the rest once their wait runs out.
    std::vector<RawConnection> own(1);
    own[0].fd = connectTo(QFile::encodeName(host.socketPath()));
    ASSERT_GE(own[0].fd, 0);
    own[0].out = messages(20);
    ASSERT_TRUE(pumpUntil(own, [&] { return own[0].replies.size() == 20 || own[0].closed; }));
    int unanswered = 0;
    for (const auto &[id, reply] : own[0].replies) {
        ASSERT_TRUE(reply.contains(kError)) << id;
        const auto error = PlatformError::fromJson(reply.value(kError).toObject());
        if (error.is(VPNError::domain, VPNError::connectionFailed))
            ++unanswered;
        else
            EXPECT_TRUE(error.is(HostError::domain, HostError::limitExceeded)) << error.what();
    }
    EXPECT_EQ(unanswered, HostBounds {}.messagesInFlight);

    // Given up on, they still wait for the provider: the tunnel takes only what its queue has left.
    std::vector<RawConnection> others(4);
    for (auto &connection : others) {
        connection.fd = connectTo(QFile::encodeName(host.socketPath()));
        ASSERT_GE(connection.fd, 0);
        connection.out = messages(HostBounds {}.messagesInFlight);
    }
    pump(others, std::chrono::milliseconds(1500));
    int refused = 0;
    for (const auto &connection : others) {
        for (const auto &[id, reply] : connection.replies) {
            const auto error = PlatformError::fromJson(reply.value(kError).toObject());
            EXPECT_TRUE(error.is(HostError::domain, HostError::limitExceeded)) << error.what();
            ++refused;
        }
    }
    EXPECT_EQ(
        refused, int(others.size()) * HostBounds {}.messagesInFlight - (HostBounds {}.queuedMessages - unanswered));

    // The stop on the same connection is carried out.
    constexpr qint64 kStop = 100;
    own[0].out += FrameCodec::encode(QJsonObject {
        { kId, kStop }, { kRequest, request::stop }, { kBody, QJsonObject { { key::identifier, identifier } } } });
    ASSERT_TRUE(pumpUntil(own, [&] { return own[0].replies.count(kStop) != 0 || own[0].closed; }));
    EXPECT_TRUE(own[0].replies[kStop].contains(kResult)) << QJsonDocument(own[0].replies[kStop]).toJson().constData();
    EXPECT_TRUE(spinUntil([&] { return status() == int(VPNStatus::disconnected); }));
    for (const auto &connection : others)
        ::close(connection.fd);
    ::close(own[0].fd);
}

/// What a forked caller saw of its connections.
struct Report {
    int connected = 0;
    int refusals = 0; ///< connections that received the host's refusal
    int hungUp = 0; ///< connections the host closed
    qint64 heldBytes = 0; ///< bytes the host has read from connections still open
};

char s_padding[64 << 10];

/// Runs in a forked child, so only system calls: becomes `uid`, opens up to
/// 32 connections, starts a 1 MiB frame on each with `bytes` of it, watches
/// for a while which ones the host closes, reports, and holds the rest open
/// until `release` ends.
[[noreturn]] void floodAs(uid_t uid, gid_t gid, gid_t group, bool carryGroup, bool refused, const char *socketPath,
    int bytes, int report, int go, int release)
{
    const gid_t groups[] = { group };
    if (::setgroups(carryGroup ? 1 : 0, groups) != 0 || ::setresgid(gid, gid, gid) != 0
        || ::setresuid(uid, uid, uid) != 0)
        ::_exit(90);
    constexpr int kConnections = 32;
    pollfd entries[kConnections];
    qint64 sentOn[kConnections] = {};
    Report seen;
    for (int i = 0; i < kConnections; ++i) {
        entries[i] = { -1, POLLIN, 0 };
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath, sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(fd);
            continue;
        }
        ++seen.connected;
        entries[i].fd = fd;
        const unsigned char header[4] = { 0, 0x10, 0, 0 }; // a frame of 1 MiB, never finished
        sentOn[i] = ::send(fd, header, sizeof(header), MSG_DONTWAIT | MSG_NOSIGNAL) == 4 ? 4 : 0;
        while (sentOn[i] > 0 && sentOn[i] < bytes) {
            const auto count = ::send(fd, s_padding, size_t(std::min<qint64>(sizeof(s_padding), bytes - sentOn[i])),
                MSG_DONTWAIT | MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sentOn[i] += count;
        }
    }
    // Connected: the test then has root call the host, whose answer means the
    // host has accepted every connection made before (and closed at once what
    // it does not serve), and lets the callers watch.
    if (::write(report, "c", 1) != 1)
        ::_exit(92);
    char started;
    while (::read(go, &started, 1) > 0) { }
    // Watched until the host has done nothing to them for two seconds: on a
    // busy machine it may take a while to come to every connection. A refused
    // caller waits for its every connection to end (30 s at most).
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    timespec last = start;
    for (;;) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (refused) {
            const bool allEnded
                = std::all_of(std::begin(entries), std::end(entries), [](const pollfd &entry) { return entry.fd < 0; });
            if (allEnded || now.tv_sec - start.tv_sec >= 30)
                break;
        } else if (now.tv_sec - last.tv_sec >= 2) {
            break;
        }
        if (::poll(entries, kConnections, 100) <= 0)
            continue;
        last = now;
        for (auto &entry : entries) {
            if (entry.fd < 0 || !entry.revents)
                continue;
            char buffer[4096];
            const auto count = ::recv(entry.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (count > 0) {
                if (::memmem(buffer, size_t(count), "host.refused", 12))
                    ++seen.refusals;
                continue;
            }
            if (count < 0 && errno == EAGAIN)
                continue;
            ++seen.hungUp;
            ::close(entry.fd);
            entry.fd = -1;
        }
    }
    for (int i = 0; i < kConnections; ++i) {
        if (entries[i].fd < 0)
            continue;
        // What the host has taken: a busy host may not have read all that was sent yet, and bytes
        // still in the socket are the kernel's, not the host's.
        int unread = 0;
        if (::ioctl(entries[i].fd, SIOCOUTQ, &unread) != 0)
            unread = 0;
        seen.heldBytes += std::max<qint64>(0, sentOn[i] - unread);
    }
    if (::write(report, &seen, sizeof(seen)) != sizeof(seen))
        ::_exit(91);
    char byte;
    while (::read(release, &byte, 1) > 0) { }
    ::_exit(0);
}

QJsonObject exchange(int fd, FrameCodec &codec, qint64 id, const QString &name, const QJsonObject &body = {});

TEST_F(HostLimitsTest, ManyUidsAndRefusedPeersLeaveRootServed)
{
    if (!HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to act as other uids";
    // The service's own descriptor limit: the host derives its caps from it.
    ASSERT_TRUE(
        host.start({}, { QStringLiteral("prlimit"), QStringLiteral("--nofile=512:512"), QStringLiteral("--") }));
    const QByteArray socketPath = QFile::encodeName(host.socketPath());
    const gid_t member = HostFixture::groupId();
    const gid_t outsiderGroup = HostFixture::outsiderGroup();
    runTask(host.client().call(request::loadAll, {})); // root's connection, open before the flood

    struct Flood {
        const char *name;
        int callers;
        uid_t firstUid;
        gid_t gid;
        bool carryGroup; ///< in the group only through the process's supplementary groups
        bool refused;
    };
    // Members the user database lists, and callers it does not list in the
    // group: uids carrying the group, and uids with the group as their own
    // (as a subordinate uid range of one member would be).
    const Flood floods[] = {
        { .name = "40 member uids",
            .callers = 40,
            .firstUid = HostFixture::member(0),
            .gid = member,
            .carryGroup = false,
            .refused = false },
        { .name = "8 refused uids carrying the group",
            .callers = 8,
            .firstUid = 421000,
            .gid = outsiderGroup,
            .carryGroup = true,
            .refused = true },
        { .name = "8 made-up uids of the group",
            .callers = 8,
            .firstUid = 422000,
            .gid = member,
            .carryGroup = false,
            .refused = true },
    };
    int release[2];
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    int go[2];
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    struct Child {
        const Flood *flood;
        pid_t pid;
        int report;
    };
    std::vector<Child> children;
    for (const auto &flood : floods) {
        for (int i = 0; i < flood.callers; ++i) {
            int report[2];
            ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(release[1]);
                ::close(go[1]);
                floodAs(flood.firstUid + uid_t(i), flood.gid, member, flood.carryGroup, flood.refused,
                    socketPath.constData(), 256 << 10, report[1], go[0], release[0]);
            }
            ::close(report[1]);
            children.push_back({ &flood, pid, report[0] });
        }
    }
    ::close(release[0]);
    ::close(go[0]);
    for (auto &child : children) {
        pollfd entry { child.report, POLLIN, 0 };
        char connected = 0;
        ASSERT_GT(::poll(&entry, 1, 30000), 0) << "a flooding caller did not connect";
        ASSERT_EQ(::read(child.report, &connected, 1), 1);
    }

    // While the flood holds what it may, root is answered at once on the
    // connection it holds...
    QElapsedTimer answered;
    answered.start();
    EXPECT_NO_THROW(runTask(host.client().call(request::loadAll, {}), std::chrono::seconds(5)));
    EXPECT_LT(answered.elapsed(), 5000);
    // ...and on a new one, taken in its turn behind the flood's: once it is
    // answered, the host has taken (or refused) every connection made before.
    // A bare connection, not the application's client: that one gives up on a host silent for 10 s,
    // and under the sanitizers the flood queued before it can take longer to go through.
    const int behindTheFlood = connectTo(socketPath);
    ASSERT_GE(behindTheFlood, 0);
    FrameCodec barrierCodec;
    EXPECT_TRUE(exchange(behindTheFlood, barrierCodec, 1, request::loadAll).contains(kResult));
    ::close(behindTheFlood);
    ::close(go[1]);

    std::map<const Flood *, Report> seen;
    for (auto &child : children) {
        pollfd entry { child.report, POLLIN, 0 };
        Report report;
        ASSERT_GT(::poll(&entry, 1, 45000), 0) << "a flooding caller did not report";
        ASSERT_EQ(::read(child.report, &report, sizeof(report)), ssize_t(sizeof(report)));
        auto &total = seen[child.flood];
        total.connected += report.connected;
        total.refusals += report.refusals;
        total.hungUp += report.hungUp;
        total.heldBytes += report.heldBytes;
        ::close(child.report);
    }

    const HostBounds limits;
    const auto &members = seen[&floods[0]];
    Report refused;
    for (const auto *flood : { &floods[1], &floods[2] }) {
        refused.connected += seen[flood].connected;
        refused.refusals += seen[flood].refusals;
        refused.hungUp += seen[flood].hungUp;
    }
    EXPECT_EQ(members.refusals, 0);
    EXPECT_LE(members.connected - members.hungUp, limits.maxConnections);
    // The buffer cap holds, give or take the frame that passed it.
    EXPECT_LE(members.heldBytes, limits.maxBufferedBytes + (256 << 10));
    EXPECT_GT(refused.connected, 0);
    EXPECT_EQ(refused.refusals, refused.connected) << "a refused caller got no refusal";
    EXPECT_EQ(refused.hungUp, refused.connected) << "a refused caller was left connected";
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(residentBytes(host.hostPid()), limits.maxBufferedBytes + (qint64(96) << 20));
#endif

    ::close(release[1]);
    for (const auto &child : children) {
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a flooding caller failed: " << status;
    }
    EXPECT_NO_THROW(runTask(host.client().call(request::loadAll, {}), std::chrono::seconds(5)));
}

/// Sends one request on `fd` and waits for its reply; {"closed": true} when the host hung up first.
QJsonObject exchange(int fd, FrameCodec &codec, qint64 id, const QString &name, const QJsonObject &body)
{
    const QByteArray bytes = FrameCodec::encode(QJsonObject { { kId, id }, { kRequest, name }, { kBody, body } });
    [[maybe_unused]] const auto sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    for (;;) {
        while (auto frame = codec.next())
            if (frame->value(kId).toInteger() == id)
                return *frame;
        pollfd entry { fd, POLLIN, 0 };
        char buffer[65536];
        if (::poll(&entry, 1, 30000) <= 0)
            return {};
        const auto got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return QJsonObject { { QStringLiteral("closed"), true } };
        codec.append(QByteArray(buffer, got));
    }
}

/// True when the host has closed `fd`.
bool closedByHost(int fd)
{
    pollfd entry { fd, POLLIN, 0 };
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    char byte = 0;
    const auto got = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return got == 0 || (got < 0 && errno != EAGAIN);
}

TEST_F(HostLimitsTest, RootIsAnsweredWhileCallersConnectAndHangUpInALoop)
{
    if (!HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to act as other uids";
    ASSERT_TRUE(host.start());
    runTask(host.client().call(request::loadAll, {})); // root's connection, open before the loops
    const QByteArray socketPath = QFile::encodeName(host.socketPath());
    const gid_t member = HostFixture::groupId();
    struct Looper {
        const char *name;
        uid_t uid;
        gid_t gid;
        bool carryGroup;
    };
    const Looper loopers[] = {
        { "member", HostFixture::member(0), member, false },
        { "another member", HostFixture::member(1), member, false },
        { "made-up uid of the group", 433000, member, false },
        { "another made-up uid of the group", 433001, member, false },
        { "outsider carrying the group", HostFixture::outsider(), HostFixture::outsiderGroup(), true },
    };
    constexpr int kLoopers = int(std::size(loopers));
    // Each looper's rounds, and the word to stop, shared with the forked loopers.
    struct Shared {
        std::atomic<qint64> rounds[kLoopers];
        std::atomic<qint64> stop;
    };
    void *mapping = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto *shared = new (mapping) Shared {};
    auto &rounds = shared->rounds;
    auto &stop = shared->stop;
    std::vector<pid_t> children;
    for (int i = 0; i < kLoopers; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const gid_t groups[] = { member };
            const auto &looper = loopers[i];
            if (::setgroups(looper.carryGroup ? 1 : 0, groups) != 0
                || ::setresgid(looper.gid, looper.gid, looper.gid) != 0
                || ::setresuid(looper.uid, looper.uid, looper.uid) != 0)
                ::_exit(90);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path) - 1);
            timespec start {};
            ::clock_gettime(CLOCK_MONOTONIC, &start);
            // Until told to stop, or two minutes should the test have died.
            for (timespec now = start; stop.load() == 0 && now.tv_sec - start.tv_sec < 120;
                 ::clock_gettime(CLOCK_MONOTONIC, &now)) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                [[maybe_unused]] const int connected
                    = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
                ::close(fd);
                ++rounds[i];
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    const auto everyLooperPast = [&](const std::vector<qint64> &marks) {
        for (int i = 0; i < kLoopers; ++i)
            if (rounds[i].load() <= marks[size_t(i)])
                return false;
        return true;
    };
    EXPECT_TRUE(spinUntil([&] { return everyLooperPast(std::vector<qint64>(kLoopers, 100)); }));

    // On the connection root holds, and on a new one that waits among the loopers'.
    EXPECT_NO_THROW(runTask(host.client().call(request::loadAll, {}), std::chrono::seconds(30)));
    HostClient fresh(host.socketPath());
    EXPECT_NO_THROW(runTask(fresh.call(request::loadAll, {}), std::chrono::seconds(30)));
    std::vector<qint64> answeredAt;
    for (int i = 0; i < kLoopers; ++i)
        answeredAt.push_back(rounds[i].load());
    // The loops were still running when the answers came.
    EXPECT_TRUE(spinUntil([&] { return everyLooperPast(answeredAt); }));

    stop = 1;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a looping caller failed: " << status;
    }
    ::munmap(mapping, sizeof(Shared));
}

/// The state of a process, the letter /proc shows ('T' when stopped).
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const auto end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : '?';
}

TEST_F(HostLimitsTest, RootIsAnsweredFirstWhileMembersFloodOnManyConnections)
{
    if (!HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to act as other uids";
    ASSERT_TRUE(host.start());
    const HostBounds bounds;
    // Members each holding every connection they may, each with a budget's worth of cheap requests.
    constexpr int kMembers = 8;
    const int perConnection = bounds.framesPerTurn;
    std::vector<int> flood;
    for (int m = 0; m < kMembers; ++m) {
        for (int c = 0; c < bounds.maxConnectionsPerUser; ++c) {
            const int fd = host.connectAs(HostFixture::member(10 + m), HostFixture::groupId());
            ASSERT_GE(fd, 0);
            FrameCodec codec;
            ASSERT_TRUE(exchange(fd, codec, 1, request::loadAll).contains(kResult));
            flood.push_back(fd);
        }
    }
    // Root's connection, fresh among theirs.
    const int root = connectTo(QFile::encodeName(host.socketPath()));
    ASSERT_GE(root, 0);
    {
        FrameCodec codec;
        ASSERT_TRUE(exchange(root, codec, 1, request::loadAll).contains(kResult));
    }

    // Everything waits in the sockets before the host reads any of it.
    ASSERT_EQ(::kill(pid_t(host.hostPid()), SIGSTOP), 0);
    auto resume = qScopeGuard([&] { ::kill(pid_t(host.hostPid()), SIGCONT); });
    ASSERT_TRUE(spinUntil([&] { return processState(host.hostPid()) == 'T'; }));
    QByteArray requests;
    for (int id = 2; id < 2 + perConnection; ++id)
        requests += FrameCodec::encode(
            QJsonObject { { kId, id }, { kRequest, request::loadAll }, { kBody, QJsonObject {} } });
    for (const int fd : flood)
        ASSERT_EQ(::send(fd, requests.constData(), size_t(requests.size()), MSG_NOSIGNAL), requests.size());
    const QByteArray rootRequest
        = FrameCodec::encode(QJsonObject { { kId, 2 }, { kRequest, request::loadAll }, { kBody, QJsonObject {} } });
    ASSERT_EQ(::send(root, rootRequest.constData(), size_t(rootRequest.size()), MSG_NOSIGNAL), rootRequest.size());
    resume.dismiss();
    ASSERT_EQ(::kill(pid_t(host.hostPid()), SIGCONT), 0);

    // Read everything; in each pass root's link is read last, so a flood reply
    // that came with root's counts as before it.
    const int floodTotal = int(flood.size()) * perConnection;
    int floodAnswered = 0;
    std::optional<int> floodAnsweredBeforeRoot;
    QJsonObject rootReply;
    std::vector<FrameCodec> codecs(flood.size() + 1);
    std::vector<pollfd> entries;
    for (const int fd : flood)
        entries.push_back({ fd, POLLIN, 0 });
    entries.push_back({ root, POLLIN, 0 });
    QElapsedTimer waited;
    waited.start();
    while ((floodAnswered < floodTotal || !floodAnsweredBeforeRoot) && waited.elapsed() < 120000) {
        if (::poll(entries.data(), entries.size(), 1000) <= 0)
            continue;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!(entries[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const auto count = ::recv(entries[i].fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (count <= 0) {
                entries[i].fd = -1;
                continue;
            }
            codecs[i].append(QByteArray(buffer, count));
            while (auto frame = codecs[i].next()) {
                if (!frame->contains(kId))
                    continue;
                if (i < flood.size()) {
                    EXPECT_TRUE(frame->contains(kResult)) << QJsonDocument(*frame).toJson().constData();
                    ++floodAnswered;
                } else if (!floodAnsweredBeforeRoot) {
                    floodAnsweredBeforeRoot = floodAnswered;
                    rootReply = *frame;
                }
            }
        }
    }
    EXPECT_TRUE(rootReply.contains(kResult)) << QJsonDocument(rootReply).toJson().constData();
    EXPECT_EQ(floodAnswered, floodTotal) << "the members' requests were not all answered";
    // The flood was still running when root's answer came: root waited for
    // at most a turn or two of the members' budgets, not for every connection's.
    ASSERT_TRUE(floodAnsweredBeforeRoot);
    EXPECT_LT(*floodAnsweredBeforeRoot, floodTotal / 2)
        << *floodAnsweredBeforeRoot << " of the members' " << floodTotal << " requests were answered before root's";
    for (const int fd : flood)
        ::close(fd);
    ::close(root);
}

TEST_F(HostLimitsTest, RootSubscribedAndReadingSlowlyKeepsItsLinkThroughAMembersRemoveFlood)
{
    if (!HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to act as other uids";
    // A small limit of unsent bytes: a few hundred unread events would pass it.
    ASSERT_TRUE(host.start({ QStringLiteral("--write-limit"), QString::number(64 << 10) }));
    const int root = connectTo(QFile::encodeName(host.socketPath()));
    ASSERT_GE(root, 0);
    FrameCodec rootCodec;
    ASSERT_TRUE(exchange(root, rootCodec, 1, request::subscribe).contains(kResult));

    // A member removes its personal VPN over and over on several links, reading every reply.
    constexpr int kLinks = 8;
    constexpr int kRounds = 10;
    constexpr int kPerRound = 100;
    const QByteArray remove = FrameCodec::encode(
        QJsonObject { { kId, 1 }, { kRequest, personal::request::remove }, { kBody, QJsonObject {} } });
    std::vector<RawConnection> flood(kLinks);
    for (auto &connection : flood) {
        connection.fd = host.connectAs(HostFixture::member(20), HostFixture::groupId());
        ASSERT_GE(connection.fd, 0);
    }
    qint64 rootRead = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (auto &connection : flood)
            for (int i = 0; i < kPerRound; ++i)
                connection.out += remove;
        pump(flood, std::chrono::milliseconds(50));
        // Root reads a little now and then.
        char buffer[1024];
        const auto count = ::recv(root, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count > 0) {
            rootRead += count;
            rootCodec.append(QByteArray(buffer, count));
        }
    }
    for (const auto &connection : flood) {
        EXPECT_FALSE(connection.closed);
        EXPECT_EQ(connection.sent, connection.out.size());
        ::close(connection.fd);
    }
    // Root's link is still there and answers.
    const auto reply = exchange(root, rootCodec, 2, request::loadAll);
    EXPECT_TRUE(reply.contains(kResult)) << QJsonDocument(reply).toJson().constData() << " after " << rootRead
                                         << " bytes read";
    ::close(root);
}

TEST_F(HostLimitsTest, RootIsNeverCappedPerUserAndMembersAre)
{
    if (!HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to act as other uids";
    ASSERT_TRUE(host.start());
    const HostBounds bounds;
    struct Case {
        const char *name;
        uid_t uid;
        gid_t gid;
        int served;
    };
    const int opened = bounds.maxConnectionsPerUser + 8;
    const Case cases[] = {
        { "root", 0, 0, opened },
        { "member", HostFixture::member(2), HostFixture::groupId(), bounds.maxConnectionsPerUser },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> connections;
        for (int i = 0; i < opened; ++i) {
            const int fd = host.connectAs(c.uid, c.gid);
            ASSERT_GE(fd, 0);
            connections.push_back(fd);
        }
        int served = 0;
        int closed = 0;
        for (const int fd : connections) {
            FrameCodec codec;
            const auto reply = exchange(fd, codec, 1, request::loadAll);
            served += reply.contains(kResult) ? 1 : 0;
            closed += reply.value(QStringLiteral("closed")).toBool() ? 1 : 0;
        }
        EXPECT_EQ(served, c.served);
        EXPECT_EQ(closed, opened - c.served);
        for (const int fd : connections)
            ::close(fd);
    }
}

TEST_F(HostLimitsTest, BufferBudgetsCloseTheLargestHolderOfTheUserOverIt)
{
    if (!HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to act as other uids";
    struct Holder {
        int member;
        int bytes; ///< of a frame of 1 MiB, sent and never finished
        bool closed;
    };
    struct Case {
        const char *name;
        QStringList arguments;
        std::vector<Holder> holders; ///< in the order they send
    };
    const Case cases[] = {
        { "one user over its own budget", { QStringLiteral("--user-buffered-bytes"), QString::number(1 << 20) },
            { { 0, 400 << 10, false }, { 0, 700 << 10, true }, { 1, 300 << 10, false } } },
        // The last, small holder tips the machine over: the user holding the most loses its largest.
        { "the machine-wide cap",
            { QStringLiteral("--max-buffered-bytes"), QString::number(2 << 20), QStringLiteral("--user-buffered-bytes"),
                QString::number(1536 << 10) },
            { { 0, 650 << 10, false }, { 0, 750 << 10, true }, { 1, 500 << 10, false }, { 2, 300 << 10, false } } },
    };
    static const QByteArray padding(1 << 20, 'x');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.start(c.arguments));
        std::vector<int> connections;
        for (const auto &holder : c.holders) {
            const int fd = host.connectAs(HostFixture::member(holder.member), HostFixture::groupId());
            ASSERT_GE(fd, 0);
            connections.push_back(fd);
            const QByteArray bytes = QByteArray::fromHex("00100000") + padding.left(holder.bytes - 4);
            qsizetype sent = 0;
            while (sent < bytes.size() && !closedByHost(fd)) {
                pollfd entry { fd, POLLOUT, 0 };
                ::poll(&entry, 1, 1000);
                const auto count
                    = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (count > 0)
                    sent += count;
            }
            // The host has read all of it (or closed the connection) before the next holder sends.
            ASSERT_TRUE(spinUntil(
                [&] {
                    int unread = 0;
                    return closedByHost(fd) || (::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0);
                },
                std::chrono::seconds(20)));
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(closedByHost(connections[i]), c.holders[i].closed);
        }
        for (const int fd : connections)
            ::close(fd);
        EXPECT_TRUE(host.running());
        host.stop();
    }
    ASSERT_TRUE(host.start());
}

TEST_F(HostLimitsTest, RequestsOverTheInFlightCapsFailAtOnce)
{
    if (!HostFixture::hasTestUsers())
        GTEST_SKIP() << "needs root to act as other uids";
    ASSERT_TRUE(host.start(QStringList { QStringLiteral("--requests-per-connection"), QStringLiteral("4"),
                               QStringLiteral("--requests-per-user"), QStringLiteral("6") }
        + kPatientReplies));
    // A member's own tunnel, whose provider never answers "hold".
    const uid_t uid = HostFixture::member(3);
    const int control = host.connectAs(uid, HostFixture::groupId());
    ASSERT_GE(control, 0);
    FrameCodec codec;
    TunnelProfile profile;
    profile.localizedDescription = QStringLiteral("S1");
    profile.enabled = true;
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = kProvider;
    protocol.serverAddress = QStringLiteral("192.0.2.1");
    profile.protocolConfiguration = protocol;
    const auto saved = exchange(control, codec, 1, request::save, { { key::profile, profile.toJson() } });
    const QString identifier
        = saved.value(kResult).toObject().value(key::profile).toObject().value(key::identifier).toString();
    ASSERT_FALSE(identifier.isEmpty()) << QJsonDocument(saved).toJson().constData();
    ASSERT_TRUE(exchange(control, codec, 2, request::start, { { key::identifier, identifier } }).contains(kResult));
    qint64 id = 3;
    ASSERT_TRUE(spinUntil([&] {
        return exchange(control, codec, id++, request::status, { { key::identifier, identifier } })
                   .value(kResult)
                   .toObject()
                   .value(key::status)
                   .toInt()
            == int(VPNStatus::connected);
    }));

    struct Case {
        const char *name;
        int held; ///< requests left waiting for the provider
    };
    // Ten each: the first connection fills its own cap, the second what the user has left.
    const Case cases[] = { { "the connection's cap", 4 }, { "the user's cap", 2 } };
    const QString hold = QString::fromLatin1(QByteArray("hold").toBase64());
    std::vector<int> holding;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RawConnection> connections(1);
        connections[0].fd = host.connectAs(uid, HostFixture::groupId());
        ASSERT_GE(connections[0].fd, 0);
        holding.push_back(connections[0].fd);
        for (int i = 1; i <= 10; ++i)
            connections[0].out += FrameCodec::encode(QJsonObject { { kId, i }, { kRequest, request::message },
                { kBody, QJsonObject { { key::identifier, identifier }, { key::data, hold } } } });
        pump(connections, std::chrono::milliseconds(1500));
        EXPECT_FALSE(connections[0].closed);
        EXPECT_EQ(int(connections[0].replies.size()), 10 - c.held);
        for (const auto &[replyId, reply] : connections[0].replies) {
            const auto error = PlatformError::fromJson(reply.value(kError).toObject());
            EXPECT_TRUE(error.is(HostError::domain, HostError::limitExceeded)) << error.what();
        }
        // The connection stays open, holding its requests, while the next case runs.
    }
    // A caller that hangs up at once gets no more: what it sent is carried out within the same caps, and the
    // user is at its own.
    const auto messagesBefore = host.calls(kProvider, QStringLiteral("message")).size();
    const int hungUp = host.connectAs(uid, HostFixture::groupId());
    ASSERT_GE(hungUp, 0);
    QByteArray pipelined;
    for (int i = 1; i <= 10; ++i)
        pipelined += FrameCodec::encode(QJsonObject { { kId, i }, { kRequest, request::message },
            { kBody, QJsonObject { { key::identifier, identifier }, { key::data, hold } } } });
    ASSERT_EQ(::send(hungUp, pipelined.constData(), size_t(pipelined.size()), MSG_NOSIGNAL), pipelined.size());
    ::close(hungUp);
    spinUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(host.calls(kProvider, QStringLiteral("message")).size(), messagesBefore);
    // A stop is never refused for the requests in flight: this connection is at its cap, the user at its own.
    struct Stop {
        const char *name;
        QString request;
        QJsonObject body;
    };
    const Stop stops[] = {
        { "personal VPN stop", personal::request::stop, {} },
        { "personal VPN remove", personal::request::remove, {} },
        { "tunnel stop", request::stop, { { key::identifier, identifier } } },
        { "tunnel remove", request::remove, { { key::identifier, identifier } } },
    };
    FrameCodec full;
    qint64 stopId = 100;
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.name);
        const auto reply = exchange(holding.front(), full, stopId++, stop.request, stop.body);
        EXPECT_TRUE(reply.contains(kResult)) << QJsonDocument(reply).toJson().constData();
    }
    // The tunnel went down, which answers the messages it held, and its profile is gone.
    EXPECT_TRUE(spinUntil([&] { return host.calls(kProvider, QStringLiteral("stop")).size() == 1; }));
    EXPECT_TRUE(exchange(control, codec, id++, request::loadAll)
                    .value(kResult)
                    .toObject()
                    .value(key::profiles)
                    .toArray()
                    .isEmpty());
    // Root's requests go on.
    EXPECT_NO_THROW(runTask(host.client().call(request::loadAll, {})));
    for (const int fd : holding)
        ::close(fd);
    ::close(control);
}

} // namespace
