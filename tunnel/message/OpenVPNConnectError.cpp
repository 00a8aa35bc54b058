#include "tunnel/message/OpenVPNConnectError.h"

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"
#include "tunnel/message/EnumCoding.h"

#include <array>

namespace kx {

namespace {

using Kind = OpenVPNConnectError::Kind;

constexpr std::array<std::pair<Kind, const char *>, 6> errorCaseNames { {
    { Kind::timeout, "timeout" },
    { Kind::notFoundServiceInfo, "notFoundServiceInfo" },
    { Kind::notFoundConnectInfo, "notFoundConnectInfo" },
    { Kind::notFoundService, "notFoundService" },
    { Kind::evaluationFailed, "evaluationFailed" },
    { Kind::moduleError, "moduleError" },
} };

const char *caseName(Kind kind)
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
    if (kind == Kind::moduleError)
        m_description += "(message: \"" + m_message.toStdString() + "\")";
}

OpenVPNConnectError OpenVPNConnectError::moduleError(const QString &message)
{
    return OpenVPNConnectError(Kind::moduleError, message);
}

OpenVPNConnectError OpenVPNConnectError::decode(const JsonDecoder &decoder)
{
    auto [name, payload] = enumcoding::decodeCase(decoder,
        { "timeout", "notFoundServiceInfo", "notFoundConnectInfo", "notFoundService", "evaluationFailed",
            "moduleError" },
        "OpenVPNConnectError");
    for (const auto &[kind, caseText] : errorCaseNames) {
        if (name != caseText)
            continue;
        if (kind == Kind::moduleError)
            return moduleError(payload.decode<QString>(messageKey));
        return OpenVPNConnectError(kind);
    }
    throw JsonDecodingError::dataCorrupted(decoder.codingPath(), "unknown case " + name);
}

JsonValue OpenVPNConnectError::encode() const
{
    JsonEncoder payload;
    if (m_kind == Kind::moduleError)
        payload.encode(messageKey, m_message);
    JsonEncoder outer;
    outer.encode(caseName(m_kind), std::move(payload).value());
    return std::move(outer).value();
}

} // namespace kx
