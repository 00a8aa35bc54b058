/*
 * Tests FrameChannel over a UNIX socketpair. Requests carry ids, so replies and errors can be sent
 * in any order, and pending requests fail with HostError::notConnected however the link ends. In
 * pulled mode, arriving frames wait until handleFrames(most) is called, and framesPending fires
 * once each time the channel goes from drained to pending. A peer that hangs up still has its
 * whole frames handled before the link closes. Under a write limit, events that share a key
 * replace older unsent ones, while replies the peer does not read close the link.
 */
#include "platform/hostlink/FrameChannel.h"

#include "platform/hostlink/FrameCodec.h"
#include "tests/support/RawFrames.h"
#include "tests/support/RunTask.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;

namespace {

// Owns both ends of a connected pair; a test that deletes one end sets its pointer to null, so the
// destructor's delete does nothing for it.
struct Pair {
    Pair()
    {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        // Each channel takes over its descriptor.
        a = FrameChannel::fromDescriptor(fds[0]);
        b = FrameChannel::fromDescriptor(fds[1]);
    }
    ~Pair()
    {
        delete a;
        delete b;
    }
    FrameChannel *a;
    FrameChannel *b;
};

TEST(FrameChannelTest, RequestsAreAnsweredByIdInAnyOrder)
{
    Pair pair;
    QList<qint64> ids;
    // Records every request id; when "second" arrives, it replies to it first and then fails the
    // earlier request using its recorded id.
    QObject::connect(pair.b, &FrameChannel::requestReceived, [&](qint64 id, const QString &name, const QJsonObject &) {
        ids.append(id);
        if (name == QStringLiteral("second")) {
            // Answer the later request first, then the earlier one with an error.
            pair.b->reply(id, QJsonObject { { QStringLiteral("n"), 2 } });
            pair.b->replyError(ids.first(), PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed));
        }
    });
    std::optional<PlatformError> firstError;
    // Coroutine lambdas take what they use as parameters: captures die with the closure.
    auto first = [](FrameChannel *channel, std::optional<PlatformError> &firstError) -> QCoro::Task<void> {
        try {
            co_await channel->request(QStringLiteral("first"));
        } catch (const PlatformError &error) {
            firstError = error;
        }
    }(pair.a, firstError);
    // runTask spins until "second" is answered, while "first" is still suspended.
    const auto second = runTask(pair.a->request(QStringLiteral("second")));
    EXPECT_EQ(second.value(QStringLiteral("n")).toInt(), 2);
    // The error for "first" may arrive after the reply to "second", so the test spins for it.
    ASSERT_TRUE(kxtest::spinUntil([&] { return firstError.has_value(); }));
    EXPECT_TRUE(firstError->is(VPNError::domain, VPNError::configurationReadWriteFailed));
}

TEST(FrameChannelTest, PendingRequestsFailWhenTheLinkEnds)
{
    struct Case {
        const char *name;
        std::function<void(Pair &)> end;
    };
    // Four ways the link can end while a request is outstanding; the garbage case writes a frame
    // the channel cannot accept.
    const Case cases[] = {
        { "peer closes", [](Pair &pair) { pair.b->close(); } },
        { "own close", [](Pair &pair) { pair.a->close(); } },
        { "peer sends garbage", [](Pair &pair) { ASSERT_EQ(::write(pair.b->descriptor(), "\0\0\0\x02[]", 6), 6); } },
        { "channel deleted", [](Pair &pair) { delete std::exchange(pair.a, nullptr); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        std::optional<PlatformError> error;
        bool done = false;
        auto waiting = [](FrameChannel *channel, std::optional<PlatformError> &error, bool &done) -> QCoro::Task<void> {
            try {
                co_await channel->request(QStringLiteral("message"));
            } catch (const PlatformError &caught) {
                error = caught;
            }
            done = true;
        }(pair.a, error, done);
        // The request was already sent and suspended before the link ends.
        c.end(pair);
        ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is(HostError::domain, HostError::notConnected)) << error->what();
        // In the deleted case pair.a is null, so the checks on the closed channel are skipped.
        if (pair.a) {
            EXPECT_FALSE(pair.a->isOpen());
            // A request on a closed channel fails at once instead of waiting.
            EXPECT_THROW(runTask(pair.a->request(QStringLiteral("again"))), PlatformError);
        }
    }
}

/// Writes `count` request frames, each its own id, to `fd`.
void writeRequests(int fd, int count)
{
    // All frames go out in one write so they can arrive together; ids run from 1 to count.
    QByteArray bytes;
    for (int id = 1; id <= count; ++id)
        bytes += FrameCodec::encode(QJsonObject { { QStringLiteral("id"), id },
            { QStringLiteral("request"), QStringLiteral("r") }, { QStringLiteral("body"), QJsonObject {} } });
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
}

TEST(FrameChannelTest, APulledChannelHandlesWhatItIsAskedForAndIsNeverForgotten)
{
    Pair pair;
    // Pulled: arriving frames are not handled until handleFrames is called.
    pair.b->setPulled(true);
    int handled = 0;
    int pendingSignals = 0;
    QObject::connect(
        pair.b, &FrameChannel::requestReceived, [&](qint64, const QString &, const QJsonObject &) { ++handled; });
    QObject::connect(pair.b, &FrameChannel::framesPending, [&] { ++pendingSignals; });
    const int peer = pair.a->descriptor();

    // Arriving frames wait for their turn: nothing is handled until asked, and the channel says so once.
    writeRequests(peer, 40);
    // Pending becomes true once bytes arrive, and the extra 50ms spin gives the rest time to land,
    // showing nothing is handled on its own.
    ASSERT_TRUE(kxtest::spinUntil([&] { return pair.b->isPending(); }));
    kxtest::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(handled, 0);
    // Forty frames still raise the signal only once.
    EXPECT_EQ(pendingSignals, 1);

    struct Step {
        const char *name;
        int most;
        int handled; ///< of all so far
        bool pending;
    };
    // Of 40 waiting frames, 16 are handled, then 1 more makes 17, then asking for 100 handles the
    // 23 left to reach 40 and clears pending, and a last call finds nothing.
    const Step steps[] = {
        { "part of what waits", 16, 16, true },
        { "one more", 1, 17, true },
        { "the rest, asking for more than waits", 100, 40, false },
        { "nothing left", 5, 40, false },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        pair.b->handleFrames(step.most);
        EXPECT_EQ(handled, step.handled);
        EXPECT_EQ(pair.b->isPending(), step.pending);
    }
    // Draining in steps raises no further signal.
    EXPECT_EQ(pendingSignals, 1);

    // Once drained, new data makes it pending again; half a frame is no frame.
    const QByteArray frame = FrameCodec::encode(QJsonObject { { QStringLiteral("id"), 99 },
        { QStringLiteral("request"), QStringLiteral("r") }, { QStringLiteral("body"), QJsonObject {} } });
    // Only the first 6 bytes of a frame arrive: the channel turns pending again, but handleFrames
    // finds no whole frame, returns 0 and clears pending.
    ASSERT_EQ(::write(peer, frame.constData(), 6), 6);
    ASSERT_TRUE(kxtest::spinUntil([&] { return pendingSignals == 2; }));
    EXPECT_EQ(pair.b->handleFrames(10), 0);
    EXPECT_FALSE(pair.b->isPending());
    // The rest of the frame makes it whole, which raises a third signal, and handleFrames then
    // handles exactly one.
    ASSERT_EQ(::write(peer, frame.constData() + 6, size_t(frame.size() - 6)), frame.size() - 6);
    ASSERT_TRUE(kxtest::spinUntil([&] { return pendingSignals == 3; }));
    EXPECT_EQ(pair.b->handleFrames(10), 1);
    EXPECT_EQ(handled, 41);
    EXPECT_FALSE(pair.b->isPending());
}

TEST(FrameChannelTest, APulledChannelHandlesTheWholeFramesOfAPeerThatHungUpThenCloses)
{
    struct Case {
        const char *name;
        int requests;
        // Zero means no partial frame follows the whole ones.
        qsizetype cutShort; ///< bytes of one more frame the peer sent before it hung up
    };
    const Case cases[] = {
        { "whole frames", 3, 0 },
        { "then a frame cut short", 3, 9 },
        { "only a frame cut short", 0, 9 },
        { "nothing", 0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        pair.b->setPulled(true);
        QList<qint64> handled;
        int closedSignals = 0;
        QObject::connect(pair.b, &FrameChannel::requestReceived, [&](qint64 id, const QString &, const QJsonObject &) {
            handled.append(id);
            pair.b->reply(id); // to nobody: the peer is gone
        });
        QObject::connect(pair.b, &FrameChannel::closed, [&] { ++closedSignals; });
        // The dup keeps the peer's socket open after its channel is deleted, so the test can write
        // and then close, like a peer that sent frames and hung up.
        const int peer = ::dup(pair.a->descriptor());
        delete std::exchange(pair.a, nullptr);
        writeRequests(peer, c.requests);
        const QByteArray frame = FrameCodec::encode(QJsonObject { { QStringLiteral("id"), 99 },
            { QStringLiteral("request"), QStringLiteral("r") }, { QStringLiteral("body"), QJsonObject {} } });
        ASSERT_EQ(::write(peer, frame.constData(), size_t(c.cutShort)), c.cutShort);
        ::close(peer);

        // The hang-up is seen before the frames are asked for; they still wait for their turns, one each, and
        // the turn that finds no whole frame left ends the link.
        kxtest::spinUntil([] { return false; }, std::chrono::milliseconds(50));
        // There are at most requests + 1 turns: one per whole frame, plus the turn that finds none
        // left and closes the link.
        for (int turn = 0; pair.b->isOpen() && pair.b->isPending() && turn <= c.requests; ++turn)
            pair.b->handleFrames(1);
        ASSERT_TRUE(kxtest::spinUntil([&] { return closedSignals > 0; }, std::chrono::seconds(2)))
            << "still open, pending: " << pair.b->isPending();
        EXPECT_EQ(pair.b->handleFrames(10), 0);
        // Only ids 1 to requests are handled; the frame cut short, id 99, never is.
        EXPECT_EQ(handled, (QList<qint64> { 1, 2, 3 }).first(c.requests));
        EXPECT_FALSE(pair.b->isOpen());
        EXPECT_FALSE(pair.b->isPending());
        // The closed signal fires exactly once.
        EXPECT_EQ(closedSignals, 1);
    }
}

TEST(FrameChannelTest, EventsWaitForAPeerThatDoesNotReadAndOnlyUnreadRepliesCloseTheLink)
{
    struct Case {
        const char *name;
        // Each reply carries 16 KiB of padding, so 60 of them go far past the write limit.
        int requests; ///< the peer sends after the events, each answered with a large reply
        bool closed;
    };
    const Case cases[] = {
        { "events alone", 0, false },
        { "a reply after the events", 1, false },
        { "replies the peer does not read", 60, true },
    };
    // Events and replies are large, so a few dozen fill the socket and the write limit.
    const QString padding(16 * 1024, QLatin1Char('x'));
    // The channel's own buffer cap; 400 events of 16 KiB would exceed it many times over if all
    // were kept.
    constexpr qint64 kWriteLimit = 256 * 1024;
    constexpr int kEvents = 400;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        const int peer = fds[0];
        // The socket itself holds little, whatever the machine's default.
        const int socketBytes = 64 * 1024;
        // A small send buffer makes the socket fill quickly, so unsent data backs up into the
        // channel's own buffer.
        ASSERT_EQ(::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &socketBytes, sizeof(socketBytes)), 0);
        std::unique_ptr<FrameChannel> channel(FrameChannel::fromDescriptor(fds[1]));
        channel->setWriteLimit(kWriteLimit);
        int answered = 0;
        QObject::connect(
            channel.get(), &FrameChannel::requestReceived, [&](qint64 id, const QString &, const QJsonObject &) {
                ++answered;
                channel->reply(id, QJsonObject { { QStringLiteral("padding"), padding } });
            });
        for (int i = 0; i < kEvents; ++i) {
            // Events alternate between two keys, and the first argument to postEvent is the key by
            // which a newer event replaces an older unsent one.
            const QString key = i % 2 ? QStringLiteral("odd") : QStringLiteral("even");
            channel->postEvent(key, QStringLiteral("e"),
                QJsonObject { { QStringLiteral("key"), key }, { QStringLiteral("n"), i },
                    { QStringLiteral("padding"), padding } });
            // The 1ms spin lets the channel write as much as the socket will take between posts.
            kxtest::spinUntil([] { return false; }, std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(channel->isOpen());
        // The buffer stays under the limit because replaced events are dropped rather than queued.
        EXPECT_LT(channel->bufferedBytes(), kWriteLimit);
        if (c.requests > 0) {
            writeRequests(peer, c.requests);
            // The wait ends when all replies are answered or when the channel closes, since 60
            // large replies cannot all fit.
            ASSERT_TRUE(kxtest::spinUntil([&] { return answered == c.requests || !channel->isOpen(); }));
        }
        // One reply fits under the limit, while 60 unread replies close the link.
        EXPECT_EQ(channel->isOpen(), !c.closed);
        if (c.closed) {
            ::close(peer);
            continue;
        }
        FrameCodec codec;
        const auto frames = kxtest::readRawFrames(peer, codec, 40);
        ASSERT_FALSE(frames.isEmpty());
        // Fewer frames than posted events shows some events were replaced.
        EXPECT_LT(frames.size(), kEvents) << "no event was replaced";
        // The newest of each key came, and nothing older after anything newer.
        std::map<QString, int> newest;
        for (const auto &frame : frames) {
            if (!frame.contains(QStringLiteral("event")))
                continue;
            const auto body = frame.value(QStringLiteral("body")).toObject();
            const QString key = body.value(QStringLiteral("key")).toString();
            const int n = body.value(QStringLiteral("n")).toInt();
            // Within each key, n must keep rising, so no older event follows a newer one.
            EXPECT_GT(n, newest.contains(key) ? newest[key] : -1);
            newest[key] = n;
        }
        // The last even index posted is 398 and the last odd is 399, so the newest of each key
        // always gets through.
        EXPECT_EQ(newest[QStringLiteral("even")], kEvents - 2);
        EXPECT_EQ(newest[QStringLiteral("odd")], kEvents - 1);
        // A reply comes after every event posted before it.
        const auto replies = std::count_if(frames.begin(), frames.end(),
            [](const QJsonObject &frame) { return frame.contains(QStringLiteral("result")); });
        EXPECT_EQ(replies, c.requests);
        // The reply comes last, after every event posted before it.
        if (c.requests > 0)
            EXPECT_TRUE(frames.last().contains(QStringLiteral("result")));
        ::close(peer);
    }
}

} // namespace
