/*
 * Checks the codec that frames JSON objects on a byte stream: each frame is a four-byte big-endian
 * body length followed by a JSON object, as the `header` helper writes it. `encode` produces a
 * whole frame. `append` buffers incoming bytes, and `next` hands back one complete object at a
 * time, or nothing until a whole frame has arrived. The tests cover arbitrary cuts of the stream,
 * refusal of broken or oversized frames, and the size limit on both sides.
 */
#include "platform/hostlink/FrameCodec.h"

#include "platform/hostlink/Protocol.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kx::hostlink;

namespace {

// Writes the length most significant byte first, so 258 gives the bytes 00 00 01 02.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(length >> (24 - 8 * i));
    return bytes;
}

QByteArray framed(const QByteArray &body)
{
    return header(quint32(body.size())) + body;
}

TEST(FrameCodecTest, FramesArriveWholeHoweverTheBytesAreCut)
{
    const QJsonObject first { { QStringLiteral("id"), 1 },
        { QStringLiteral("request"), QStringLiteral("tunnel.loadAll") } };
    // A non-ASCII character makes the body's byte count differ from its character count.
    const QJsonObject second { { QStringLiteral("event"), QStringLiteral("가") } };
    const QByteArray stream = FrameCodec::encode(first) + FrameCodec::encode(second);
    // Chunks of 1, 3, 4 and 7 bytes split headers and bodies at every kind of boundary; the last
    // size delivers both frames in a single append.
    for (qsizetype chunk : { qsizetype(1), qsizetype(3), qsizetype(4), qsizetype(7), stream.size() }) {
        SCOPED_TRACE(chunk);
        FrameCodec codec;
        QList<QJsonObject> frames;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            codec.append(stream.mid(at, chunk));
            // `next` returns an empty optional until a frame is complete, so draining after each
            // append collects every finished frame.
            while (auto frame = codec.next())
                frames.append(*frame);
        }
        EXPECT_EQ(frames, (QList<QJsonObject> { first, second }));
        EXPECT_EQ(codec.buffered(), 0);
    }
}

TEST(FrameCodecTest, BrokenFramesAreRefused)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Header-only cases carry no body, so the refusal must come from the length alone.
    const Case cases[] = {
        { "zero length", header(0) },
        { "one byte over the limit", header(kMaxFrameSize + 1) },
        { "largest length", header(0xffffffffu) },
        { "not JSON", framed("{\"id\":") },
        { "JSON array", framed("[1]") },
        { "JSON string", framed("\"x\"") },
        { "good frame then oversized header", framed("{}") + header(kMaxFrameSize + 1) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FrameCodec codec;
        EXPECT_THROW(
            {
                codec.append(c.bytes);
                while (codec.next()) { }
            },
            FrameError);
        // An oversized header is refused before its body is waited for.
        EXPECT_LE(codec.buffered(), qsizetype(64));
    }
}

TEST(FrameCodecTest, LargestFramePassesAndALargerOneIsNotSent)
{
    // The 8 bytes of syntax make the body kMaxFrameSize − 4 bytes, which with the header gives
    // kMaxFrameSize in all.
    const QString filler(int(kMaxFrameSize) - 12, QLatin1Char('a'));
    const QJsonObject fits { { QStringLiteral("a"), filler } }; // {"a":"…"} is 8 bytes of syntax
    const auto encoded = FrameCodec::encode(fits);
    EXPECT_EQ(encoded.size(), qsizetype(4 + kMaxFrameSize - 4));
    FrameCodec codec;
    codec.append(encoded);
    EXPECT_EQ(codec.next(), fits);

    // Eight more characters make the body kMaxFrameSize + 4 bytes, which `encode` must refuse.
    const QJsonObject tooLarge { { QStringLiteral("a"), filler + QStringLiteral("aaaaaaaa") } };
    EXPECT_THROW(FrameCodec::encode(tooLarge), FrameError);
}

} // namespace
