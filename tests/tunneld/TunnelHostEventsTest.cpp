// What the host's status events cost a subscriber: only changes are sent, and
// one that has not read what was sent gets the newest state of each profile.

#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/TunnelHost.h"
#include "tests/support/RawFrames.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kx;
using namespace kx::hostlink;
using kx::tunneld::TunnelHost;

namespace {

QJsonObject status(const QString &identifier, int value)
{
    return QJsonObject { { key::identifier, identifier }, { key::status, value } };
}

TEST(TunnelHostEventsTest, OnlyChangesAreSentAndAnUnreadSubscriberGetsTheNewestOfEachProfile)
{
    QTemporaryDir directory;
    TunnelHost host;
    const QString socketPath = directory.path() + QStringLiteral("/tunneld.sock");
    host.listen(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    const QByteArray subscribe
        = FrameCodec::encode(QJsonObject { { kId, 1 }, { kRequest, request::subscribe }, { kBody, QJsonObject {} } });
    ASSERT_EQ(::send(fd, subscribe.constData(), size_t(subscribe.size()), 0), subscribe.size());
    FrameCodec codec;
    ASSERT_EQ(kxtest::readRawFrames(fd, codec).size(), 1); // the subscribe's reply

    const uid_t owner = ::geteuid();
    struct Case {
        const char *name;
        /// Published in one go, the subscriber reading nothing meanwhile.
        QList<QJsonObject> published;
        /// What the subscriber reads afterwards.
        QList<QJsonObject> read;
    };
    const Case cases[] = {
        { "the first of each profile", { status("A", 1), status("B", 1) }, { status("A", 1), status("B", 1) } },
        { "nothing changed", { status("A", 1), status("B", 1), status("A", 1) }, {} },
        // The first goes out at once; the rest wait behind it, and the newer A replaces the older.
        { "A changes twice while B changes once", { status("A", 2), status("B", 2), status("A", 3), status("A", 5) },
            { status("A", 2), status("B", 2), status("A", 5) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &body : c.published)
            host.publish(event::tunnelStatus, body, owner);
        QList<QJsonObject> bodies;
        for (const auto &frame : kxtest::readRawFrames(fd, codec)) {
            EXPECT_EQ(frame.value(kEvent).toString(), event::tunnelStatus);
            bodies.append(frame.value(kBody).toObject());
        }
        EXPECT_EQ(bodies, c.read);
    }
    ::close(fd);
}

} // namespace
