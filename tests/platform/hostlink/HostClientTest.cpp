// The application's link to the tunnel host when no host answers.
#include "platform/hostlink/HostClient.h"

#include "platform/hostlink/Protocol.h"
#include "tests/support/RunTask.h"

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
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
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
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (c.staleSocket)
            leaveStaleSocket(path);
        HostClient client(path);
        // Several callers at once, as at the application's start: each gets the failure, none waits for
        // the connect time-out (seconds).
        int failed = 0;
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
        EXPECT_TRUE(kxtest::spinUntil([&] { return failed == 3; }, std::chrono::seconds(1)));
        EXPECT_TRUE(kxtest::spinUntil([&] { return failed == 3; }, std::chrono::seconds(20))) << "calls never ended";
        EXPECT_FALSE(client.isConnected());
    }
}

} // namespace
