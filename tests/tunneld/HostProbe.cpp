// Sends requests to the tunnel host from whatever user it runs as and prints
// each reply as one JSON line; used to check what another user may do.
//
//   kx-host-probe <socket> '<{"request": name, "body": {...}}>'...
//
// An "identifier" of "$saved" in a body stands for the identifier of the
// profile the last reply carried (so a probe can save, then start its profile).
//
//   kx-host-probe <socket> --client
//
// asks for the profiles through the application's own HostClient instead and
// prints {"result": ...} or {"error": ...}: what the application makes of the answer.
//
//   kx-host-probe <socket> --refused-rounds <rounds>
//
// connects that many times, one after the other, as a caller the host does
// not serve: each time it sends a request at once and reads until the link
// ends, giving up as soon as the socket reports an error, as an event loop
// does. Prints {"refused": true} for each round that read the refusal, else
// {"refused": false}.

#include "platform/async/Detach.h"
#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/Protocol.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kx::hostlink;

namespace {

QCoro::Task<void> callThroughClient(HostClient &client)
{
    QJsonObject line;
    try {
        line.insert(kResult, co_await client.call(request::loadAll));
    } catch (const kx::PlatformError &error) {
        line.insert(kError, error.toJson());
    }
    std::puts(QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    QCoreApplication::quit();
}

int connectTo(const char *path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int refusedRounds(const char *socketPath, int rounds)
{
    const QByteArray request
        = FrameCodec::encode(QJsonObject { { kId, 1 }, { kRequest, request::loadAll }, { kBody, QJsonObject {} } });
    for (int round = 0; round < rounds; ++round) {
        const int fd = connectTo(socketPath);
        if (fd < 0)
            return 3;
        [[maybe_unused]] const auto sent = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        FrameCodec codec;
        bool refused = false;
        for (;;) {
            pollfd entry { fd, POLLIN, 0 };
            if (::poll(&entry, 1, 5000) <= 0 || (entry.revents & POLLERR))
                break; // a reset link: what it still held is lost to this caller
            char buffer[4096];
            const auto got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            codec.append(QByteArray(buffer, got));
            while (const auto frame = codec.next())
                refused = refused || frame->value(kEvent).toString() == event::refused;
        }
        ::close(fd);
        std::puts(refused ? "{\"refused\":true}" : "{\"refused\":false}");
    }
    return 0;
}

int runClient(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    HostClient client(QString::fromLocal8Bit(argv[1]));
    QTimer::singleShot(0, &app, [&app, &client] { kx::detach(&app, callThroughClient(client), "probe call"); });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    if (argc == 3 && std::strcmp(argv[2], "--client") == 0)
        return runClient(argc, argv);
    if (argc == 4 && std::strcmp(argv[2], "--refused-rounds") == 0)
        return refusedRounds(argv[1], std::atoi(argv[3]));
    const int fd = connectTo(argv[1]);
    if (fd < 0) {
        std::perror("connect");
        return 3;
    }
    FrameCodec codec;
    QString saved;
    for (int i = 2; i < argc; ++i) {
        auto frame = QJsonDocument::fromJson(argv[i]).object();
        auto body = frame.value(kBody).toObject();
        if (body.value(key::identifier).toString() == QLatin1String("$saved")) {
            body.insert(key::identifier, saved);
            frame.insert(kBody, body);
        }
        frame.insert(kId, i);
        const QByteArray bytes = FrameCodec::encode(frame);
        // A host that hung up may still have left a frame to read: the read below shows it, then the end.
        [[maybe_unused]] const auto sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        std::optional<QJsonObject> reply;
        while (!(reply = codec.next())) {
            char buffer[4096];
            const auto got = ::read(fd, buffer, sizeof(buffer));
            if (got <= 0) {
                std::puts("{\"closed\":true}");
                return 0;
            }
            codec.append(QByteArray(buffer, got));
        }
        const auto profile = reply->value(kResult).toObject().value(key::profile).toObject();
        if (profile.contains(key::identifier))
            saved = profile.value(key::identifier).toString();
        std::puts(QJsonDocument(*reply).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    return 0;
}
