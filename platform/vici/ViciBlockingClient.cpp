/*
 * Talks VICI over a Unix stream socket with plain blocking system calls. connectTo opens the
 * socket with send and receive time-outs. request frames one command with ViciCodec, writes it
 * whole, then reads length-prefixed segments until a command answer arrives. The descriptor in
 * m_fd is the only state: it stays -1 until connectTo creates a socket, and the destructor closes
 * it. request must follow a successful connectTo, and a time-out on either side shows up as a
 * failed send or recv, thrown as ViciConnectionError.
 */
#include "platform/vici/ViciBlockingClient.h"

#include "platform/vici/ViciCodec.h"
#include "platform/vici/ViciErrors.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx::vici {

ViciBlockingClient::~ViciBlockingClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ViciBlockingClient::connectTo(const QString &socketPath, std::chrono::milliseconds timeout)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    // The path must leave room for a terminating zero. The brace initialiser zeroes sun_path, so a
    // path one byte shorter than the array stays terminated after the memcpy.
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        throw ViciConnectionError("VICI socket path too long");
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throw ViciConnectionError(std::string("socket: ") + std::strerror(errno));
    timeval tv {};
    // The time-out is split into seconds and microseconds; 1500 ms gives tv_sec 1 and tv_usec
    // 500000.
    tv.tv_sec = time_t(timeout.count() / 1000);
    tv.tv_usec = suseconds_t((timeout.count() % 1000) * 1000);
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        throw ViciConnectionError("cannot reach VICI socket " + socketPath.toStdString() + ": " + std::strerror(errno));
}

void ViciBlockingClient::writeAll(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE;
        // a partial send advances done and the loop sends the rest.
        const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ViciConnectionError(std::string("VICI write failed: ") + std::strerror(errno));
        done += n;
    }
}

QByteArray ViciBlockingClient::readExactly(qsizetype count)
{
    QByteArray out(count, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < count) {
        const ssize_t n = ::recv(m_fd, out.data() + done, size_t(count - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return means the peer closed before count bytes came; a receive time-out lands
        // here as a negative return.
        if (n <= 0)
            throw ViciConnectionError(
                n == 0 ? std::string("VICI socket closed") : std::string("VICI read failed: ") + std::strerror(errno));
        done += n;
    }
    return out;
}

ViciMessage ViciBlockingClient::request(const QByteArray &command, const ViciMessage &message)
{
    if (m_fd < 0)
        throw ViciConnectionError("VICI socket not connected");
    writeAll(ViciCodec::frame({ ViciPacket::Type::CmdRequest, command, message }));
    for (;;) {
        const QByteArray prefix = readExactly(4);
        const auto *p = reinterpret_cast<const uint8_t *>(prefix.constData());
        const uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        // A zero length cannot hold the type byte, and a length above MaxSegment is refused before
        // a buffer of that size is allocated.
        if (length == 0 || length > uint32_t(ViciCodec::MaxSegment))
            throw ViciProtocolError("VICI segment of bad length " + std::to_string(length));
        const ViciPacket packet = ViciCodec::decodePacket(readExactly(qsizetype(length)));
        // No events are registered on this connection; skip any that come anyway.
        if (packet.type == ViciPacket::Type::Event)
            continue;
        if (packet.type == ViciPacket::Type::CmdUnknown)
            throw ViciUnknownCommandError(command);
        if (packet.type != ViciPacket::Type::CmdResponse)
            throw ViciProtocolError("VICI daemon answered with packet type " + std::to_string(int(packet.type)));
        return packet.message;
    }
}

} // namespace kx::vici
