/*
 * Turns JSON objects into length-prefixed frames and received bytes back into objects. append()
 * grows one buffer and checks each length prefix once four bytes are there. next() cuts whole
 * frames off the front of that buffer, so a caller drains it by calling next() until it returns
 * nothing.
 */
#include "platform/hostlink/FrameCodec.h"

#include "platform/hostlink/Protocol.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

namespace kx::hostlink {

namespace {
constexpr qsizetype kHeaderSize = 4;

// Callers make sure at least kHeaderSize bytes are buffered before the prefix is read.
std::uint32_t bodyLength(const QByteArray &buffer)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(buffer.constData()));
}
} // namespace

QByteArray FrameCodec::encode(const QJsonObject &object)
{
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (body.size() > qsizetype(kMaxFrameSize))
        throw FrameError("frame too large");
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), reinterpret_cast<uchar *>(frame.data()));
    frame.append(body);
    return frame;
}

void FrameCodec::checkHeader() const
{
    if (m_buffer.size() < kHeaderSize)
        return;
    const auto length = bodyLength(m_buffer);
    if (length == 0 || length > kMaxFrameSize)
        throw FrameError("frame length out of bounds");
}

void FrameCodec::append(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    checkHeader();
}

bool FrameCodec::hasFrame() const
{
    // A prefix of 10 needs 14 buffered bytes; the size test comes first so bodyLength never reads
    // a short buffer.
    return m_buffer.size() >= kHeaderSize && m_buffer.size() >= kHeaderSize + qsizetype(bodyLength(m_buffer));
}

std::optional<QJsonObject> FrameCodec::next()
{
    if (m_buffer.size() < kHeaderSize)
        return std::nullopt;
    checkHeader();
    const qsizetype length = bodyLength(m_buffer);
    if (m_buffer.size() < kHeaderSize + length)
        return std::nullopt;
    const QByteArray body = m_buffer.mid(kHeaderSize, length);
    // The frame leaves the buffer before parsing, so a bad body is dropped rather than met again
    // by the next call.
    m_buffer.remove(0, kHeaderSize + length);
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FrameError("frame body is not a JSON object");
    // The next frame's header may already be here; refuse it early too.
    checkHeader();
    return document.object();
}

} // namespace kx::hostlink
