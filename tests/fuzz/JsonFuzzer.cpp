// Feeds arbitrary bytes to the JSON reader, the writer, safe decoding of the
// service's envelopes, every answer type of the facade through the client's own
// body decoding (with its fall-back to the error envelope) and the debug-dump
// masking. Malformed input must end in the layer's own errors; anything else (a
// crash, a leak, a foreign exception, a tree that does not survive writing and
// reading back, a serverError from a body that is no error envelope) is a finding.

#include "api/base/APIClientError.h"
#include "api/base/AnyDecodable.h"
#include "api/base/OSPlatform.h"
#include "api/client/AnswerDecoding.h"
#include "api/client/DebugDump.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/envelope/StatusModel.h"
#include "api/json/Decimal.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"
#include "api/models/app/AppInfoModel.h"
#include "api/models/app/AppVersionModel.h"
#include "api/models/login/AccountModel.h"
#include "api/models/notice/NoticeDetailModel.h"
#include "api/models/notice/NoticeModel.h"
#include "api/models/order/OrderCompleteModel.h"
#include "api/models/order/OrderModel.h"
#include "api/models/order/ProductInfoModel.h"
#include "api/models/payment/PaymentDetailModel.h"
#include "api/models/payment/PaymentModel.h"
#include "api/models/payment/PaymentProductModel.h"
#include "api/models/recovery/IDsFindModel.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"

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

bool isErrorEnvelope(const QByteArray &body)
{
    try {
        JsonDecoder(JsonReader::parse(body)).decode<BodyModel<CodeMessageModel>>();
        return true;
    } catch (...) {
        return false;
    }
}

// One answer type as the client reads a 2xx body.
template <typename T> void decodeAnswer(const QByteArray &body)
{
    try {
        decodeAnswerBody<T>(body);
    } catch (const APIClientError &error) {
        if (error.errorCase() == APIClientError::Case::serverError && !isErrorEnvelope(body))
            std::abort();
    }
}

void decodeEveryAnswerType(const QByteArray &body)
{
    decodeAnswer<BodyModel<AppInfoModel>>(body);
    decodeAnswer<BodyModel<AppVersionModel>>(body);
    decodeAnswer<BodyModel<AccountModel>>(body);
    decodeAnswer<PageBodyModel<NoticeModel>>(body);
    decodeAnswer<BodyModel<NoticeDetailModel>>(body);
    decodeAnswer<BodyModel<OrderModel>>(body);
    decodeAnswer<BodyModel<OrderCompleteModel>>(body);
    decodeAnswer<BodyModel<CodeMessageModel>>(body);
    decodeAnswer<StatusModel>(body);
    decodeAnswer<BodyModel<std::vector<ProductInfoModel>>>(body);
    decodeAnswer<PageBodyModel<PaymentModel>>(body);
    decodeAnswer<BodyModel<PaymentDetailModel>>(body);
    decodeAnswer<PageBodyModel<PaymentProductModel>>(body);
    decodeAnswer<PageBodyModel<ServiceModel>>(body);
    decodeAnswer<BodyModel<ServiceModel>>(body);
    decodeAnswer<BodyModel<QString>>(body);
    decodeAnswer<PageBodyModel<IDsFindModel>>(body);
    decodeAnswer<bool>(body);
    decodeAnswer<BodyModel<ConnectModel>>(body);
    decodeAnswer<AnyDecodable>(body);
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

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    decodeEveryAnswerType(bytes);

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

    if (auto dumped = DebugDump::responseBodyLine(bytes)) {
        // Masking keeps the shape; a masked dump is JSON again.
        JsonReader::parse(dumped->toStdString());
    }
    DebugDump::requestBodyLine(bytes);
    return 0;
}
