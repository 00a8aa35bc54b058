/*
 * Converts between ViciMessage trees and VICI bytes and cuts a received stream into packets.
 * Encoding writes each entry as an element byte, a name with a one-byte length and values with a
 * two-byte big-endian length, recursing into sections. Decoding walks the same elements with a
 * Reader over a borrowed buffer and an explicit stack of open sections. frame adds the four-byte
 * length prefix. A ViciCodec instance buffers incoming bytes in m_buffer: feed checks the
 * announced length early, and takePacket removes one whole segment at a time.
 */
#include "platform/vici/ViciCodec.h"

#include "platform/vici/ViciErrors.h"

#include <vector>

namespace kx::vici {

namespace {

// Element type bytes written and expected on the wire; encodeInto and decodeFrom both depend on
// these exact values.
enum Element : uint8_t {
    SectionStart = 1,
    SectionEnd = 2,
    KeyValue = 3,
    ListStart = 4,
    ListItem = 5,
    ListEnd = 6,
};

void putName(QByteArray &out, const QByteArray &name)
{
    // The length goes out as a single byte, so 255 is the most a name can carry.
    if (name.size() > 255)
        throw ViciError("VICI name longer than 255 bytes: " + name.left(32).toStdString());
    out.append(char(uint8_t(name.size())));
    out.append(name);
}

void putValue(QByteArray &out, const QByteArray &value)
{
    if (value.size() > 0xffff)
        throw ViciError("VICI value longer than 65535 bytes");
    // Big-endian length: a 300-byte value is written as 0x01, 0x2C, then the bytes.
    out.append(char(uint8_t(value.size() >> 8)));
    out.append(char(uint8_t(value.size())));
    out.append(value);
}

void encodeInto(QByteArray &out, const ViciMessage &message)
{
    for (const auto &entry : message.entries()) {
        switch (entry.kind) {
        case ViciMessage::Entry::Kind::Value:
            out.append(char(KeyValue));
            putName(out, entry.name);
            putValue(out, entry.value);
            break;
        case ViciMessage::Entry::Kind::List:
            out.append(char(ListStart));
            putName(out, entry.name);
            for (const auto &item : entry.items) {
                out.append(char(ListItem));
                putValue(out, item);
            }
            out.append(char(ListEnd));
            break;
        case ViciMessage::Entry::Kind::Section:
            out.append(char(SectionStart));
            putName(out, entry.name);
            // Nested sections recurse, so encoding depth follows the depth of the caller's own
            // message.
            encodeInto(out, *entry.section);
            out.append(char(SectionEnd));
            break;
        }
    }
}

class Reader {
public:
    // Only a reference to the bytes is kept, so the buffer must outlive the reader.
    explicit Reader(const QByteArray &bytes, qsizetype offset = 0) : m_bytes(bytes), m_pos(offset) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    uint8_t byte()
    {
        need(1);
        return uint8_t(m_bytes[m_pos++]);
    }

    QByteArray name()
    {
        const int length = byte();
        return take(length);
    }

    QByteArray value()
    {
        const int high = byte();
        const int low = byte();
        // The two bytes read in order form a big-endian length of at most 65535.
        return take((high << 8) | low);
    }

private:
    void need(qsizetype count) const
    {
        // Every read passes through this check, so a length running past the end throws instead of
        // reading outside the buffer.
        if (m_bytes.size() - m_pos < count)
            throw ViciProtocolError("VICI message truncated");
    }

    QByteArray take(qsizetype count)
    {
        need(count);
        QByteArray out = m_bytes.mid(m_pos, count);
        m_pos += count;
        return out;
    }

    const QByteArray &m_bytes;
    qsizetype m_pos;
};

ViciMessage decodeFrom(Reader &reader)
{
    ViciMessage root;
    // Sections nest; walk them with an explicit stack so a hostile peer cannot
    // exhaust ours.
    std::vector<ViciMessage *> stack{&root};
    while (!reader.atEnd()) {
        const uint8_t element = reader.byte();
        switch (element) {
        case SectionStart: {
            // The root takes one slot, so up to 64 sections may be open at once. With the root and
            // 64 sections the stack holds 65 pointers, and the next SectionStart throws.
            if (int(stack.size()) > ViciCodec::MaxDepth)
                throw ViciProtocolError("VICI sections nested too deeply");
            const QByteArray name = reader.name();
            // The pointer pushed here stays valid while the parent gains more entries, because
            // addSection returns a section held on the heap.
            stack.push_back(&stack.back()->addSection(name));
            break;
        }
        case SectionEnd:
            // Closing when only the root is open would pop the root itself.
            if (stack.size() == 1)
                throw ViciProtocolError("VICI section end without a section");
            stack.pop_back();
            break;
        case KeyValue: {
            const QByteArray name = reader.name();
            stack.back()->set(name, reader.value());
            break;
        }
        case ListStart: {
            const QByteArray name = reader.name();
            QList<QByteArray> items;
            for (;;) {
                // Lists are read to their end right here, so ListItem or ListEnd met at the outer
                // level can only be stray.
                const uint8_t inner = reader.byte();
                if (inner == ListEnd)
                    break;
                if (inner != ListItem)
                    throw ViciProtocolError("VICI list holds something other than items");
                items.append(reader.value());
            }
            stack.back()->setList(name, items);
            break;
        }
        case ListItem:
            throw ViciProtocolError("VICI list item outside a list");
        case ListEnd:
            throw ViciProtocolError("VICI list end outside a list");
        default:
            throw ViciProtocolError("VICI element of unknown type " + std::to_string(element));
        }
    }
    // Running out of bytes with sections still open means the message ended early.
    if (stack.size() != 1)
        throw ViciProtocolError("VICI section not closed");
    return root;
}

} // namespace

QByteArray ViciCodec::encodeMessage(const ViciMessage &message)
{
    QByteArray out;
    encodeInto(out, message);
    return out;
}

ViciMessage ViciCodec::decodeMessage(const QByteArray &bytes)
{
    Reader reader(bytes);
    return decodeFrom(reader);
}

QByteArray ViciCodec::encodePacket(const ViciPacket &packet)
{
    QByteArray out;
    out.append(char(packet.type));
    // Only the named types carry a name after the type byte; the others go straight to the message
    // elements.
    if (ViciPacket::isNamed(packet.type))
        putName(out, packet.name);
    encodeInto(out, packet.message);
    return out;
}

ViciPacket ViciCodec::decodePacket(const QByteArray &bytes)
{
    Reader reader(bytes);
    ViciPacket packet;
    const uint8_t type = reader.byte();
    // Bytes above the last known type are refused before the cast, so the enum never holds an
    // unlisted value.
    if (type > uint8_t(ViciPacket::Type::Event))
        throw ViciProtocolError("VICI packet of unknown type " + std::to_string(type));
    packet.type = ViciPacket::Type(type);
    if (ViciPacket::isNamed(packet.type))
        packet.name = reader.name();
    packet.message = decodeFrom(reader);
    return packet;
}

QByteArray ViciCodec::frame(const ViciPacket &packet)
{
    const QByteArray body = encodePacket(packet);
    // The sending side keeps the same limit, so nothing goes out that a peer with this limit would
    // refuse.
    if (body.size() > MaxSegment)
        throw ViciError("VICI packet larger than " + std::to_string(MaxSegment) + " bytes");
    QByteArray out;
    const auto length = uint32_t(body.size());
    // Big-endian prefix: a 261-byte body gives 0x00 0x00 0x01 0x05.
    out.append(char(length >> 24));
    out.append(char(length >> 16));
    out.append(char(length >> 8));
    out.append(char(length));
    out.append(body);
    return out;
}

void ViciCodec::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    // Only the segment at the front of the buffer can be checked here; its four length bytes may
    // arrive across several calls.
    if (m_buffer.size() >= 4) {
        const auto *p = reinterpret_cast<const uint8_t *>(m_buffer.constData());
        const uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        if (length > uint32_t(MaxSegment))
            throw ViciProtocolError("VICI segment of " + std::to_string(length) + " bytes exceeds the limit");
    }
}

std::optional<ViciPacket> ViciCodec::takePacket()
{
    if (m_buffer.size() < 4)
        return std::nullopt;
    const auto *p = reinterpret_cast<const uint8_t *>(m_buffer.constData());
    const uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    if (length > uint32_t(MaxSegment))
        throw ViciProtocolError("VICI segment of " + std::to_string(length) + " bytes exceeds the limit");
    // A segment only partly received stays buffered untouched until later feeds complete it.
    if (m_buffer.size() - 4 < qsizetype(length))
        return std::nullopt;
    const QByteArray body = m_buffer.mid(4, length);
    // The segment is removed before decoding, so a malformed packet that throws below does not
    // stay at the front of the buffer.
    m_buffer.remove(0, 4 + length);
    if (body.isEmpty())
        throw ViciProtocolError("VICI segment without a packet type");
    ViciPacket packet = decodePacket(body);
    // The length check in feed() covers only the first segment in the buffer; check the next one now.
    feed({});
    return packet;
}

} // namespace kx::vici
