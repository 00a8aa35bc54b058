// Sends requests to the tunnel host from whatever user it runs as and prints
// each reply as one JSON line; used to check what another user may do.
//
//   kx-host-probe <socket> '<{"request": name, "body": {...}}>'...
//
// An "identifier" of "$saved" in a body stands for the identifier of the
// profile the last reply carried (so a probe can save, then start its profile).

#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/Protocol.h"

#include <QJsonDocument>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kx::hostlink;

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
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
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            return 4;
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
