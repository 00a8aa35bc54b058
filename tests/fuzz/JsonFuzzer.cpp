// Feeds arbitrary bytes to the JSON reader, the writer, safe decoding of the
// service's envelopes and the debug-dump masking. Malformed input must end in
// the layer's own errors; anything else (a crash, a leak, a foreign exception,
// a tree that does not survive writing and reading back) is a finding.

#include "api/base/APIClientError.h"
#include "api/base/OSPlatform.h"
#include "api/client/DebugDump.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/envelope/StatusModel.h"
#include "api/json/Decimal.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"

#include <cstdint>
#include <cstdlib>

using namespace kx;

namespace {

struct Leaf {
    QString name;
    std::optional<Decimal> amount;
    static Leaf decode(const JsonDecoder &decoder)
    {
        auto c = decoder.container();
        return { c.safeDecode<QString>("name"), c.safeDecodeIfPresent<Decimal>("amount") };
    }
};

struct Record {
    QString subID;
    qint64 no = 0;
    double ratio = 0;
    OSPlatform os = OSPlatform::macOS;
    std::vector<Leaf> leaves;
    std::optional<bool> flag;
    std::optional<StatusModel> plain;
    static Record decode(const JsonDecoder &decoder)
    {
        auto c = decoder.container();
        Record r;
        r.subID = c.safeDecode<QString>("subId");
        r.no = c.safeDecode<qint64>("no");
        r.ratio = c.safeDecodeIfPresent<double>("ratio").value_or(0);
        r.os = c.safeDecodeIfPresent<OSPlatform>("os").value_or(OSPlatform::macOS);
        r.leaves = c.safeDecodeIfPresent<std::vector<Leaf>>("leaves").value_or(std::vector<Leaf> {});
        r.flag = c.safeDecodeIfPresent<bool>("flag");
        r.plain = c.safeDecodeIfPresent<StatusModel>("plain");
        return r;
    }
};

template <typename T> void decodeQuietly(const JsonValue &tree)
{
    try {
        JsonDecoder(tree).decode<T>();
    } catch (const APIClientError &) {
        // the safe reads' answer to a bad member
    } catch (const JsonDecodingError &) {
        // a plain read's answer, e.g. a top level that is no object
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    if (size < 256) {
        if (auto decimal = Decimal::fromString(text)) {
            auto again = Decimal::fromString(decimal->toString());
            if (!again || !(*again == *decimal) || again->toString() != decimal->toString())
                std::abort();
        }
    }

    JsonValue tree;
    try {
        tree = JsonReader::parse(text);
    } catch (const JsonParseError &) {
        return 0;
    }
    for (auto style : { JsonWriter::Style::compact, JsonWriter::Style::indented }) {
        if (!(JsonReader::parse(std::string_view(JsonWriter::toString(tree, style))) == tree))
            std::abort();
    }
    decodeQuietly<BodyModel<Record>>(tree);
    decodeQuietly<PageBodyModel<Record>>(tree);
    decodeQuietly<BodyModel<CodeMessageModel>>(tree);
    decodeQuietly<StatusModel>(tree);

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (auto dumped = DebugDump::responseBodyLine(bytes)) {
        // Masking keeps the shape; a masked dump is JSON again.
        JsonReader::parse(dumped->toStdString());
    }
    DebugDump::requestBodyLine(bytes);
    return 0;
}
