// The application's link to the tunnel host: no host answering, and a host
// whose status events cross the replies that carry a status snapshot.
#include "platform/hostlink/HostClient.h"

#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/Protocol.h"
#include "platform/hostlink/TunnelProviderManager.h"
#include "tests/support/RunTask.h"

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

/// A host that answers every request with `answer(request)` followed, in the
/// same write, by whatever frames `after(request)` adds.
class ScriptedHost {
public:
    using Script = std::function<QList<QJsonObject>(const QString &request, const QJsonObject &body)>;

    explicit ScriptedHost(Script script)
        : m_script(std::move(script))
    {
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
    QTemporaryDir m_dir;
    QLocalServer m_server;
    Script m_script;
};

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
        if (request == request::load)
            return {
                QJsonObject { { kResult, QJsonObject { { key::profile, profileIn(VPNStatus::disconnecting) } } } },
                QJsonObject { { kEvent, event::tunnelStatus },
                    { kBody,
                        QJsonObject { { key::identifier, QStringLiteral("p1") },
                            { key::status, int(VPNStatus::disconnected) } } } },
            };
        return {};
    });
    HostClient client(host.path());
    const auto managers = kxtest::runTask(TunnelProviderManager::loadAllFromPreferences(&client));
    ASSERT_EQ(managers.size(), 1);
    const auto &manager = managers.first();
    EXPECT_EQ(manager->connection().status(), VPNStatus::connected);

    kxtest::runTask(manager->loadFromPreferences());
    EXPECT_EQ(manager->connection().status(), VPNStatus::disconnected);
}

} // namespace
