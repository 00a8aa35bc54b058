// The host's turns: root's frames first, then each user's budget spread over
// all of that user's connections, however many it holds.

#include "platform/tunneld/FrameScheduler.h"

#include "platform/hostlink/FrameChannel.h"
#include "platform/hostlink/FrameCodec.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace kx;
using namespace kx::hostlink;
using kx::tunneld::FrameScheduler;

namespace {

/// One connection of the test: the host's pulled end and the caller's raw end.
struct Link {
    uid_t uid;
    int index; ///< among the links of its uid
    std::unique_ptr<FrameChannel> channel;
    int peer = -1;
};

TEST(FrameSchedulerTest, EachTurnServesRootFirstThenABudgetPerUserOverAllItsConnections)
{
    constexpr int kBudget = 16;
    FrameScheduler scheduler(kBudget);
    struct Caller {
        uid_t uid;
        int links;
        int framesEach;
    };
    // A member flooding on four links, another on one, and root with a few requests.
    const Caller callers[] = { { 1000, 4, 10 }, { 1001, 1, 40 }, { 0, 1, 5 } };
    std::vector<Link> links;
    std::vector<std::pair<uid_t, int>> handled; // uid and link index, in the order handled
    for (const auto &caller : callers) {
        for (int i = 0; i < caller.links; ++i) {
            int fds[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            Link link { caller.uid, i, std::unique_ptr<FrameChannel>(FrameChannel::fromDescriptor(fds[1])), fds[0] };
            scheduler.add(link.channel.get(), caller.uid);
            QObject::connect(link.channel.get(), &FrameChannel::requestReceived,
                [&handled, uid = caller.uid, i](
                    qint64, const QString &, const QJsonObject &) { handled.emplace_back(uid, i); });
            QByteArray bytes;
            for (int id = 1; id <= caller.framesEach; ++id)
                bytes += FrameCodec::encode(QJsonObject { { QStringLiteral("id"), id },
                    { QStringLiteral("request"), QStringLiteral("r") }, { QStringLiteral("body"), QJsonObject {} } });
            // Everything is in the sockets before the event loop runs again.
            ASSERT_EQ(::write(link.peer, bytes.constData(), size_t(bytes.size())), bytes.size());
            links.push_back(std::move(link));
        }
    }
    ASSERT_TRUE(kxtest::spinUntil([&] { return handled.size() == 5 + 40 + 40; }));

    // Root's few came first.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(handled[i].first, 0u) << i;
    // Then the members in blocks of one budget each, turn after turn, until both ran out together.
    std::map<uid_t, std::vector<int>> blocks;
    size_t at = 5;
    while (at < handled.size()) {
        const uid_t uid = handled[at].first;
        size_t end = at;
        while (end < handled.size() && handled[end].first == uid)
            ++end;
        blocks[uid].push_back(int(end - at));
        // The flooding member's budget went round its four links.
        for (size_t i = at; uid == 1000 && i < end; ++i)
            EXPECT_EQ(handled[i].second, int(i - at) % 4) << "frame " << i;
        at = end;
    }
    const std::vector<int> budgets { kBudget, kBudget, 40 - 2 * kBudget };
    EXPECT_EQ(blocks[1000], budgets);
    EXPECT_EQ(blocks[1001], budgets);
    for (const auto &link : links)
        ::close(link.peer);
}

} // namespace
