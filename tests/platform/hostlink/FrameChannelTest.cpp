#include "platform/hostlink/FrameChannel.h"

#include "platform/hostlink/FrameCodec.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kx;
using namespace kx::hostlink;
using kxtest::runTask;

namespace {

struct Pair {
    Pair()
    {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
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
    const auto second = runTask(pair.a->request(QStringLiteral("second")));
    EXPECT_EQ(second.value(QStringLiteral("n")).toInt(), 2);
    ASSERT_TRUE(kxtest::spinUntil([&] { return firstError.has_value(); }));
    EXPECT_TRUE(firstError->is(VPNError::domain, VPNError::configurationReadWriteFailed));
}

TEST(FrameChannelTest, PendingRequestsFailWhenTheLinkEnds)
{
    struct Case {
        const char *name;
        std::function<void(Pair &)> end;
    };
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
        c.end(pair);
        ASSERT_TRUE(kxtest::spinUntil([&] { return done; }));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is(HostError::domain, HostError::notConnected)) << error->what();
        if (pair.a) {
            EXPECT_FALSE(pair.a->isOpen());
            EXPECT_THROW(runTask(pair.a->request(QStringLiteral("again"))), PlatformError);
        }
    }
}

/// Writes `count` request frames, each its own id, to `fd`.
void writeRequests(int fd, int count)
{
    QByteArray bytes;
    for (int id = 1; id <= count; ++id)
        bytes += FrameCodec::encode(QJsonObject { { QStringLiteral("id"), id },
            { QStringLiteral("request"), QStringLiteral("r") }, { QStringLiteral("body"), QJsonObject {} } });
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
}

TEST(FrameChannelTest, AFloodOfFramesYieldsToOtherLinksEachTurn)
{
    // Two links into one process, as two callers of the host; the first
    // floods, the second sends one request once the flood is being handled.
    Pair flooding;
    Pair other;
    flooding.b->setFramesPerTurn(16);
    other.b->setFramesPerTurn(16);
    constexpr int kFlood = 200;
    int floodHandled = 0;
    std::optional<int> floodHandledBeforeOther;
    QObject::connect(other.b, &FrameChannel::requestReceived,
        [&](qint64, const QString &, const QJsonObject &) { floodHandledBeforeOther = floodHandled; });
    QObject::connect(flooding.b, &FrameChannel::requestReceived, [&](qint64, const QString &, const QJsonObject &) {
        if (++floodHandled == 1)
            writeRequests(other.a->descriptor(), 1);
    });
    // All of the flood is in the socket before the first frame is read.
    writeRequests(flooding.a->descriptor(), kFlood);
    ASSERT_TRUE(kxtest::spinUntil([&] { return floodHandled == kFlood && floodHandledBeforeOther; }));
    EXPECT_LT(*floodHandledBeforeOther, kFlood) << "the other link waited for the whole flood";
}

} // namespace
