#pragma once

#include "platform/vici/ViciPacket.h"

#include <QByteArray>

#include <deque>
#include <optional>

namespace kx::vici {

/// The VICI wire format. Each segment on the stream is a big-endian u32
/// length followed by that many bytes of packet; a packet is a type byte, a
/// length-prefixed name for the named types, then the message elements.
///
/// The static functions encode and decode single messages and packets; an
/// instance cuts a byte stream into packets as data arrives.
class ViciCodec {
public:
    /// Largest segment either side accepts (the daemon's own limit).
    static constexpr qsizetype MaxSegment = 512 * 1024;
    /// Deepest section nesting accepted from a peer.
    static constexpr int MaxDepth = 64;

    /// Throws ViciError when a name exceeds 255 bytes or a value 65535.
    static QByteArray encodeMessage(const ViciMessage &message);
    /// Throws ViciProtocolError on anything that is not a well-formed message.
    static ViciMessage decodeMessage(const QByteArray &bytes);

    /// The packet without the length prefix.
    static QByteArray encodePacket(const ViciPacket &packet);
    static ViciPacket decodePacket(const QByteArray &bytes);
    /// The packet with its length prefix, ready for the socket.
    static QByteArray frame(const ViciPacket &packet);

    /// Appends received bytes. Throws ViciProtocolError as soon as a segment
    /// announces more than MaxSegment bytes; the stream is then unusable.
    void feed(const QByteArray &bytes);
    /// The next complete packet, if any has arrived. Throws ViciProtocolError
    /// when its bytes are malformed.
    std::optional<ViciPacket> takePacket();
    /// Bytes received that do not yet form a whole segment.
    qsizetype pending() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};

} // namespace kx::vici
