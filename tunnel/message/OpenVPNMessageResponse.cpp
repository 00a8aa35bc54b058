/*
 * Encodes and decodes the extension's replies as one-member objects named after the case, such as
 * {"reassarting":{"count":2}}. The factory functions set only the fields their case uses: step and
 * count for connecting, count for reassarting, and an error or connection details for the last
 * two. encode writes just those fields. decode picks the case through decodeCase and rebuilds the
 * response through the same factories. fromJson folds decoding failures into nothing.
 */
#include "tunnel/message/OpenVPNMessageResponse.h"

#include "api/base/APIClientError.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"
#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"
#include "tunnel/message/EnumCoding.h"

namespace kx {

namespace {

using Case = OpenVPNMessageResponse::Case;

constexpr std::pair<Case, const char *> responseCaseNames[] = {
    { Case::idle, "idle" },
    { Case::connecting, "connecting" },
    { Case::reassarting, "reassarting" },
    { Case::disconnected, "disconnected" },
    { Case::stop, "stop" },
    { Case::error, "error" },
    { Case::connectInfo, "connectInfo" },
};

const char *caseName(Case kind)
{
    for (const auto &[item, name] : responseCaseNames) {
        if (item == kind)
            return name;
    }
    return "";
}

constexpr const char *stepKey = "step";
constexpr const char *countKey = "count";
constexpr const char *errorKey = "error";
constexpr const char *infoKey = "info";

// The step must be text that OpenVPNConnectState accepts. Other text is reported at the path
// ending in "step", so the error points at the member rather than its parent object.
OpenVPNConnectState decodeStep(const JsonKeyedDecoder &payload)
{
    const QString raw = payload.decode<QString>(stepKey);
    const auto step = OpenVPNConnectState::fromRawValue(raw);
    if (!step) {
        auto path = payload.codingPath();
        path.push_back(stepKey);
        throw JsonDecodingError::dataCorrupted(
            path, "cannot initialize OpenVPNConnectState from invalid String value " + raw.toStdString());
    }
    return *step;
}

} // namespace

OpenVPNMessageResponse OpenVPNMessageResponse::connecting(OpenVPNConnectState step, std::int64_t count)
{
    OpenVPNMessageResponse response(Case::connecting);
    response.m_step = step;
    response.m_count = count;
    return response;
}

OpenVPNMessageResponse OpenVPNMessageResponse::reassarting(std::int64_t count)
{
    OpenVPNMessageResponse response(Case::reassarting);
    response.m_count = count;
    return response;
}

OpenVPNMessageResponse OpenVPNMessageResponse::error(const OpenVPNConnectError &error)
{
    OpenVPNMessageResponse response(Case::error);
    response.m_error = error;
    return response;
}

OpenVPNMessageResponse OpenVPNMessageResponse::connectInfo(const ConnectModel &info)
{
    OpenVPNMessageResponse response(Case::connectInfo);
    response.m_info = info;
    return response;
}

OpenVPNMessageResponse OpenVPNMessageResponse::decode(const JsonDecoder &decoder)
{
    auto [name, payload] = enumcoding::decodeCase(decoder,
        { "idle", "connecting", "reassarting", "disconnected", "stop", "error", "connectInfo" },
        "OpenVPNMessageResponse");
    // decodeCase only returns names from the list, and that list matches the table, so the search
    // always sets kind; idle is just the starting value.
    Case kind = Case::idle;
    for (const auto &[item, text] : responseCaseNames) {
        if (name == text)
            kind = item;
    }
    // Payload-free cases leave the switch and are built from kind alone; any members in their
    // payload objects are ignored.
    switch (kind) {
    case Case::connecting: {
        const OpenVPNConnectState step = decodeStep(payload);
        // The step is read before the count, so a response with both wrong reports the step.
        return connecting(step, payload.decode<std::int64_t>(countKey));
    }
    case Case::reassarting:
        return reassarting(payload.decode<std::int64_t>(countKey));
    case Case::error:
        return error(payload.decode<OpenVPNConnectError>(errorKey));
    case Case::connectInfo:
        return connectInfo(payload.decode<ConnectModel>(infoKey));
    case Case::idle:
    case Case::disconnected:
    case Case::stop:
        break;
    }
    return OpenVPNMessageResponse(kind);
}

JsonValue OpenVPNMessageResponse::encode() const
{
    JsonEncoder payload;
    switch (m_case) {
    case Case::connecting:
        // The step goes out as its raw text, the form decodeStep parses back.
        payload.encode(stepKey, m_step.rawValue());
        payload.encode(countKey, m_count);
        break;
    case Case::reassarting:
        payload.encode(countKey, m_count);
        break;
    case Case::error:
        payload.encode(errorKey, *m_error);
        break;
    case Case::connectInfo:
        payload.encode(infoKey, *m_info);
        break;
    case Case::idle:
    case Case::disconnected:
    case Case::stop:
        break;
    }
    JsonEncoder outer;
    // Payload-free cases still write an empty object, such as {"stop":{}}, because decodeCase
    // rejects any other value.
    outer.encode(caseName(m_case), std::move(payload).value());
    return std::move(outer).value();
}

QByteArray OpenVPNMessageResponse::toJson() const
{
    return JsonWriter::write(encode());
}

OpenVPNMessageResponse OpenVPNMessageResponse::decodeJson(const QByteArray &json)
{
    return JsonDecoder::decodeBody<OpenVPNMessageResponse>(json);
}

// APIClientError is caught as well as parse and decoding errors, so malformed input of any of
// these kinds gives nothing; other exceptions pass through.
std::optional<OpenVPNMessageResponse> OpenVPNMessageResponse::fromJson(const QByteArray &json)
{
    try {
        return decodeJson(json);
    } catch (const JsonParseError &) {
        return std::nullopt;
    } catch (const JsonDecodingError &) {
        return std::nullopt;
    } catch (const APIClientError &) {
        // Connection details that do not decode: no state either.
        return std::nullopt;
    }
}

} // namespace kx
