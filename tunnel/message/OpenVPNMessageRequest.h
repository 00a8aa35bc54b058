#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// What the application asks the extension; on the wire the bare JSON string
/// of the raw value (`"status"`, quotes included).
class OpenVPNMessageRequest {
public:
    enum Value { status, resume, pause, connectInfo, kill };

    constexpr OpenVPNMessageRequest(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }

    /// Exactly one of the case names (case matters); anything else gives nothing.
    static std::optional<OpenVPNMessageRequest> fromRawValue(const QString &raw);
    QString rawValue() const;

    static OpenVPNMessageRequest decode(const JsonDecoder &decoder);
    JsonValue encode() const;

    /// The request's JSON text.
    QByteArray toJson() const;
    /// Reads a request; throws JsonParseError or JsonDecodingError.
    static OpenVPNMessageRequest decodeJson(const QByteArray &json);
    /// Reads a request; nothing when the bytes are not one.
    static std::optional<OpenVPNMessageRequest> fromJson(const QByteArray &json);

private:
    Value m_value;
};

} // namespace kx
