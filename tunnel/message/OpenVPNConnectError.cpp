/*
 * Maps each error Kind to its case name through one table, used for the description, decoding and
 * encoding. The description is the case name, with moduleError appending its message. The JSON
 * form is an object with one member named after the case; its value is a payload object, empty
 * except for moduleError's message.
 */
#include "tunnel/message/OpenVPNConnectError.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"
#include "tunnel/message/EnumCoding.h"

#include <array>

namespace kx {

namespace {

using ErrorKind = OpenVPNConnectError::Kind;

constexpr std::array<std::pair<ErrorKind, const char *>, 6> errorCaseNames { {
    { ErrorKind::timeout, "timeout" },
    { ErrorKind::notFoundServiceInfo, "notFoundServiceInfo" },
    { ErrorKind::notFoundConnectInfo, "notFoundConnectInfo" },
    { ErrorKind::notFoundService, "notFoundService" },
    { ErrorKind::evaluationFailed, "evaluationFailed" },
    { ErrorKind::moduleError, "moduleError" },
} };

const char *caseName(ErrorKind kind)
{
    for (const auto &[item, name] : errorCaseNames) {
        if (item == kind)
            return name;
    }
    return "";
}

constexpr const char *messageKey = "message";

} // namespace

OpenVPNConnectError::OpenVPNConnectError(Kind kind)
    : OpenVPNConnectError(kind, QString())
{ }

OpenVPNConnectError::OpenVPNConnectError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_description(caseName(kind))
{
    // For example, moduleError with "TLS failed" describes itself as moduleError(message: "TLS
    // failed").
    if (kind == ErrorKind::moduleError)
        m_description += "(message: \"" + m_message.toStdString() + "\")";
}

OpenVPNConnectError OpenVPNConnectError::moduleError(const QString &message)
{
    return OpenVPNConnectError(ErrorKind::moduleError, message);
}

OpenVPNConnectError OpenVPNConnectError::decode(const JsonDecoder &decoder)
{
    auto [name, payload] = enumcoding::decodeCase(decoder,
        { "timeout", "notFoundServiceInfo", "notFoundConnectInfo", "notFoundService", "evaluationFailed",
            "moduleError" },
        "OpenVPNConnectError");
    // The decoded name is matched against the table. Only moduleError reads "message" from its
    // payload; other payload members are ignored.
    for (const auto &[kind, caseText] : errorCaseNames) {
        if (name != caseText)
            continue;
        if (kind == ErrorKind::moduleError)
            return moduleError(payload.decode<QString>(messageKey));
        return OpenVPNConnectError(kind);
    }
    throw JsonDecodingError::dataCorrupted(decoder.codingPath(), "unknown case " + name);
}

JsonValue OpenVPNConnectError::encode() const
{
    JsonEncoder payload;
    if (m_kind == ErrorKind::moduleError)
        payload.encode(messageKey, m_message);
    JsonEncoder outer;
    // Payload-free cases still encode an empty object, such as {"timeout":{}}, which decodeCase
    // requires when reading it back.
    outer.encode(caseName(m_kind), std::move(payload).value());
    return std::move(outer).value();
}

} // namespace kx
