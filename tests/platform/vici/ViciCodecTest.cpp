/*
 * Checks the VICI codec against a hand-built byte sequence for a nested message. It round-trips
 * messages of several shapes and checks that malformed input and oversized values are rejected
 * with exceptions. Two layers are exercised: encodeMessage and decodeMessage on message bodies,
 * and frame together with the stateful feed and takePacket pair that cuts a byte stream into whole
 * packets. Each stream test builds a fresh ViciCodec, because feed keeps buffered bytes between
 * calls.
 */
#include "platform/vici/ViciCodec.h"
#include "platform/vici/ViciErrors.h"

#include <gtest/gtest.h>

using namespace kx::vici;

namespace {

// Each int is narrowed to char, so values such as 0xff become the matching raw byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray str(const char *text) { return QByteArray(text); }

// The protocol description's worked example:
//   key1 = value1, section1 = { sub-section = { key2 = value2 }, list1 = [item1, item2] }
QByteArray goldenBytes()
{
    // Each name carries a one-byte length and each value or list item a two-byte big-endian
    // length; for example {0, 6} before value1 gives 6. The length bytes must match the string
    // sizes exactly, or the decoder reads into the next element.
    return bytes({3, 4}) + str("key1") + bytes({0, 6}) + str("value1")
        + bytes({1, 8}) + str("section1")
        + bytes({1, 11}) + str("sub-section")
        + bytes({3, 4}) + str("key2") + bytes({0, 6}) + str("value2")
        + bytes({2})
        + bytes({4, 5}) + str("list1")
        + bytes({5, 0, 5}) + str("item1")
        + bytes({5, 0, 5}) + str("item2")
        + bytes({6})
        + bytes({2});
}

// The insertion order here must follow the byte order of goldenBytes, because encodeMessage output
// is compared byte for byte.
ViciMessage goldenMessage()
{
    ViciMessage m;
    m.set("key1", "value1");
    auto &section = m.addSection("section1");
    section.addSection("sub-section").set("key2", "value2");
    section.setList("list1", {"item1", "item2"});
    return m;
}

} // namespace

TEST(ViciCodecTest, EncodesAndDecodesTheWorkedExampleByteForByte)
{
    EXPECT_EQ(ViciCodec::encodeMessage(goldenMessage()), goldenBytes());
    const ViciMessage decoded = ViciCodec::decodeMessage(goldenBytes());
    EXPECT_EQ(decoded, goldenMessage());
    // Equality alone could pass if the decoder and operator== agreed on a wrong tree, so each leaf
    // is also reached by its path.
    EXPECT_EQ(decoded.value("key1"), QByteArray("value1"));
    // ASSERT_NE stops the test before the next lines dereference a null section.
    ASSERT_NE(decoded.section("section1"), nullptr);
    ASSERT_NE(decoded.section("section1")->section("sub-section"), nullptr);
    EXPECT_EQ(decoded.section("section1")->section("sub-section")->value("key2"), QByteArray("value2"));
    EXPECT_EQ(decoded.section("section1")->list("list1"), (QList<QByteArray>{"item1", "item2"}));
}

TEST(ViciCodecTest, RoundTripsShapesTheDaemonUses)
{
    struct Case {
        const char *name;
        ViciMessage message;
    };
    std::vector<Case> cases;
    // The cases cover edge sizes the codec must accept: nothing at all, a list and a section with
    // no content, values with zero bytes and 0xff, and a value of 0xffff bytes, the most a
    // two-byte length holds.
    cases.push_back({"empty message", ViciMessage()});
    {
        ViciMessage m;
        m.setList("vips", {});
        m.addSection("children");
        cases.push_back({"empty list and empty section", m});
    }
    {
        ViciMessage m;
        auto &conn = m.addSection("vpn");
        conn.set("version", "2").setList("remote_addrs", {"192.0.2.1"});
        conn.addSection("local").set("auth", "eap-mschapv2");
        auto &children = conn.addSection("children");
        children.addSection("vpn").setList("remote_ts", {"0.0.0.0/0"});
        cases.push_back({"connection three sections deep", m});
    }
    {
        ViciMessage m;
        // The explicit size 10 keeps the embedded zero byte; without it QByteArray would stop at
        // the first zero.
        m.set("data", QByteArray("\x00\x01\xff binary", 10));
        m.set("empty", "");
        cases.push_back({"binary and empty values", m});
    }
    {
        ViciMessage m;
        m.set("big", QByteArray(0xffff, 'x'));
        cases.push_back({"value of the largest size", m});
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViciCodec::decodeMessage(ViciCodec::encodeMessage(c.message)), c.message);
    }
}

TEST(ViciCodecTest, RejectsMalformedMessages)
{
    const QByteArray golden = goldenBytes();
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // golden.left(10) is 2 header bytes, key1, 2 length bytes and "va", so the cut falls inside
    // value1. The value-length case claims 9 bytes but carries 5. Dropping golden's last byte
    // leaves section1 open.
    const Case cases[] = {
        {"truncated inside a value", golden.left(10)},
        {"truncated inside a name", bytes({3, 4}) + str("ke")},
        {"value length beyond the end", bytes({3, 1}) + str("k") + bytes({0, 9}) + str("short")},
        {"section never closed", golden.left(golden.size() - 1)},
        {"section end without a section", bytes({2})},
        {"list item outside a list", bytes({5, 0, 1}) + str("x")},
        {"list end outside a list", bytes({6})},
        {"section inside a list", bytes({4, 1}) + str("l") + bytes({1, 1}) + str("s") + bytes({2, 6})},
        {"list never closed", bytes({4, 1}) + str("l") + bytes({5, 0, 1}) + str("x")},
        {"unknown element type", bytes({9})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ViciCodec::decodeMessage(c.bytes), ViciProtocolError);
    }
    // The loop runs from 0 to MaxDepth + 1 inclusive, giving MaxDepth + 2 nested sections, each
    // properly closed, so depth is the only fault.
    QByteArray deep;
    for (int i = 0; i <= ViciCodec::MaxDepth + 1; ++i)
        deep += bytes({1, 1}) + str("s");
    for (int i = 0; i <= ViciCodec::MaxDepth + 1; ++i)
        deep += bytes({2});
    EXPECT_THROW(ViciCodec::decodeMessage(deep), ViciProtocolError);
}

TEST(ViciCodecTest, RefusesToEncodeWhatTheWireCannotCarry)
{
    // 256 is one over what a one-byte name length holds, and 0x10000 is one over a two-byte value
    // or item length.
    ViciMessage longName;
    longName.set(QByteArray(256, 'n'), "v");
    ViciMessage longValue;
    longValue.set("k", QByteArray(0x10000, 'v'));
    ViciMessage longItem;
    longItem.setList("l", {QByteArray(0x10000, 'v')});
    for (const auto *m : {&longName, &longValue, &longItem})
        EXPECT_THROW(ViciCodec::encodeMessage(*m), ViciError);

    // Nine values of 64 KiB make a packet over the 512 KiB segment limit.
    ViciPacket huge{ViciPacket::Type::CmdRequest, "load-cert", {}};
    // Each value fits a two-byte length on its own, so only the total segment size checked by
    // frame can trigger the throw.
    for (int i = 0; i < 9; ++i)
        huge.message.set("v" + QByteArray::number(i), QByteArray(0xffff, 'x'));
    EXPECT_THROW(ViciCodec::frame(huge), ViciError);
}

TEST(ViciCodecTest, FramesTheVersionRequestAsTheDaemonExpects)
{
    const ViciPacket version{ViciPacket::Type::CmdRequest, "version", {}};
    // The four-byte big-endian length 9 counts one packet-type byte, one name-length byte and the
    // seven bytes of version; the length field is not counted in itself.
    EXPECT_EQ(ViciCodec::frame(version), bytes({0, 0, 0, 9, 0, 7}) + str("version"));
}

TEST(ViciCodecTest, CutsAStreamIntoPacketsWhateverTheChunking)
{
    ViciPacket event{ViciPacket::Type::Event, "ike-updown", goldenMessage()};
    ViciPacket reply{ViciPacket::Type::CmdResponse, {}, {}};
    reply.message.set("success", "yes");
    const ViciPacket unknown{ViciPacket::Type::CmdUnknown, {}, {}};
    // A named event with a nested body, then two packets given no name, so the splitter has to
    // handle named and unnamed packets back to back.
    const QByteArray stream = ViciCodec::frame(event) + ViciCodec::frame(reply) + ViciCodec::frame(unknown);

    // Chunk size 1 splits every length prefix byte by byte, 3 and 7 cut at shifting offsets, and
    // 1000 hands over large pieces in which one packet ends and the next begins.
    for (int chunk : {1, 3, 7, 1000}) {
        SCOPED_TRACE(chunk);
        ViciCodec codec;
        std::vector<ViciPacket> packets;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            codec.feed(stream.mid(at, chunk));
            // takePacket is drained after every feed because one chunk may complete several
            // packets; it returns empty until a whole segment is buffered.
            while (auto p = codec.takePacket())
                packets.push_back(std::move(*p));
        }
        ASSERT_EQ(packets.size(), 3u);
        EXPECT_EQ(packets[0].type, ViciPacket::Type::Event);
        EXPECT_EQ(packets[0].name, QByteArray("ike-updown"));
        EXPECT_EQ(packets[0].message, goldenMessage());
        EXPECT_EQ(packets[1].type, ViciPacket::Type::CmdResponse);
        EXPECT_EQ(packets[1].message.value("success"), QByteArray("yes"));
        EXPECT_EQ(packets[2].type, ViciPacket::Type::CmdUnknown);
        // A pending count of 0 shows that no leftover bytes remain once all three packets are
        // taken.
        EXPECT_EQ(codec.pending(), 0);
    }
}

TEST(ViciCodecTest, RejectsBadSegments)
{
    struct Case {
        const char *name;
        QByteArray stream;
    };
    // 0x00080001 is 524289, one byte over 512 KiB. The second case puts a bad length after a valid
    // frame, so the check must run for later segments too. The named case declares 3 bytes whose
    // name length of 5 overruns the single name byte present.
    const Case cases[] = {
        {"length over 512 KiB", bytes({0, 0x08, 0, 1}) + bytes({1})},
        {"second segment over 512 KiB", ViciCodec::frame({ViciPacket::Type::CmdUnknown, {}, {}}) + bytes({0x7f, 0, 0, 0})},
        {"empty segment", bytes({0, 0, 0, 0})},
        {"unknown packet type", bytes({0, 0, 0, 1, 8})},
        {"named packet with truncated name", bytes({0, 0, 0, 3, 7, 5}) + str("a")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ViciCodec codec;
        // feed and the draining loop share one expectation, since the error may surface from
        // either call.
        EXPECT_THROW(
            {
                codec.feed(c.stream);
                while (codec.takePacket()) {
                }
            },
            ViciProtocolError);
    }
    // A truncated segment is simply not complete yet.
    ViciCodec codec;
    // Losing the last three bytes must yield no packet and no throw, unlike the malformed cases
    // above.
    codec.feed(ViciCodec::frame({ViciPacket::Type::Event, "log", goldenMessage()}).chopped(3));
    EXPECT_FALSE(codec.takePacket().has_value());
}
