/*
 * Converts a request between its enum value, its raw text and a bare JSON string. rawValue is the
 * single table of names that fromRawValue searches.
 */
#include "tunnel/message/OpenVPNMessageRequest.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonReader.h"
#include "api/json/JsonWriter.h"

namespace kx {

std::optional<OpenVPNMessageRequest> OpenVPNMessageRequest::fromRawValue(const QString &raw)
{
    for (Value value : { status, resume, pause, connectInfo, kill }) {
        if (OpenVPNMessageRequest(value).rawValue() == raw)
            return OpenVPNMessageRequest(value);
    }
    return std::nullopt;
}

QString OpenVPNMessageRequest::rawValue() const
{
    switch (m_value) {
    case status:
        return QStringLiteral("status");
    case resume:
        return QStringLiteral("resume");
    case pause:
        return QStringLiteral("pause");
    case connectInfo:
        return QStringLiteral("connectInfo");
    case kill:
        return QStringLiteral("kill");
    }
    return {};
}

OpenVPNMessageRequest OpenVPNMessageRequest::decode(const JsonDecoder &decoder)
{
    // Text that is not one of the five names is reported as dataCorrupted at the decoder's path,
    // quoting the text.
    const QString raw = decoder.decode<QString>();
    const auto request = fromRawValue(raw);
    if (!request)
        throw JsonDecodingError::dataCorrupted(decoder.codingPath(),
            "cannot initialize OpenVPNMessageRequest from invalid String value " + raw.toStdString());
    return *request;
}

JsonValue OpenVPNMessageRequest::encode() const
{
    return JsonValue(rawValue());
}

QByteArray OpenVPNMessageRequest::toJson() const
{
    return JsonWriter::write(encode());
}

OpenVPNMessageRequest OpenVPNMessageRequest::decodeJson(const QByteArray &json)
{
    // Parsing and decoding both run in decodeBody, so malformed JSON and a wrong value surface as
    // different exception types.
    return JsonDecoder::decodeBody<OpenVPNMessageRequest>(json);
}

std::optional<OpenVPNMessageRequest> OpenVPNMessageRequest::fromJson(const QByteArray &json)
{
    // Parse failures and decoding failures both map to nothing; any other exception passes
    // through.
    try {
        return decodeJson(json);
    } catch (const JsonParseError &) {
        return std::nullopt;
    } catch (const JsonDecodingError &) {
        return std::nullopt;
    }
}

} // namespace kx
