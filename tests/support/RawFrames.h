#pragma once

#include "platform/hostlink/FrameCodec.h"
#include "tests/support/RunTask.h"

#include <QJsonObject>
#include <QList>
#include <chrono>
#include <sys/socket.h>

namespace kxtest {

/// Every frame a raw peer reads from `fd` until nothing more comes for `quietPolls` polls in a row (at most
/// 20 s). `codec` keeps a frame cut short for the next read.
inline QList<QJsonObject> readRawFrames(int fd, kx::hostlink::FrameCodec &codec, int quietPolls = 20)
{
    QList<QJsonObject> frames;
    int quiet = 0;
    spinUntil(
        [&] {
            bool read = false;
            char buffer[65536];
            for (;;) {
                const auto count = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (count <= 0)
                    break;
                read = true;
                codec.append(QByteArray(buffer, count));
            }
            while (auto frame = codec.next())
                frames.append(*frame);
            quiet = read ? 0 : quiet + 1;
            return quiet > quietPolls;
        },
        std::chrono::seconds(20));
    return frames;
}

} // namespace kxtest
