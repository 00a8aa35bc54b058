#pragma once

#include "api/models/session/ConnectModel.h"
#include "tunnel/message/OpenVPNConnectError.h"
#include "tunnel/step/OpenVPNConnectState.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The extension's connection state and its replies to the application. On the
/// wire an object with one member named after the case, holding an object of
/// the payload: `{"connecting":{"step":"terminate","count":0}}`, `{"idle":{}}`.
class OpenVPNMessageResponse {
public:
    enum class Case { idle, connecting, reassarting, disconnected, stop, error, connectInfo };

    static OpenVPNMessageResponse idle() { return OpenVPNMessageResponse(Case::idle); }
    /// The connect loop is at `step` after `count` resets in this run.
    static OpenVPNMessageResponse connecting(OpenVPNConnectState step, std::int64_t count);
    /// The engine is reconnecting for the `count`th time.
    static OpenVPNMessageResponse reassarting(std::int64_t count);
    static OpenVPNMessageResponse disconnected() { return OpenVPNMessageResponse(Case::disconnected); }
    static OpenVPNMessageResponse stop() { return OpenVPNMessageResponse(Case::stop); }
    static OpenVPNMessageResponse error(const OpenVPNConnectError &error);
    static OpenVPNMessageResponse connectInfo(const ConnectModel &info);

    Case kind() const { return m_case; }
    /// Payload of connecting.
    OpenVPNConnectState step() const { return m_step; }
    /// Payload of connecting and reassarting.
    std::int64_t count() const { return m_count; }
    /// Payload of error.
    const std::optional<OpenVPNConnectError> &connectError() const { return m_error; }
    /// Payload of connectInfo.
    const std::optional<ConnectModel> &info() const { return m_info; }

    static OpenVPNMessageResponse decode(const JsonDecoder &decoder);
    JsonValue encode() const;

    /// The response's JSON text.
    QByteArray toJson() const;
    /// Reads a response; throws JsonParseError, JsonDecodingError or, for
    /// connection details that do not decode, APIClientError.
    static OpenVPNMessageResponse decodeJson(const QByteArray &json);
    /// Reads a response; nothing when the bytes are not one.
    static std::optional<OpenVPNMessageResponse> fromJson(const QByteArray &json);

private:
    explicit OpenVPNMessageResponse(Case kind)
        : m_case(kind)
    { }

    Case m_case;
    OpenVPNConnectState m_step = OpenVPNConnectState::service;
    std::int64_t m_count = 0;
    std::optional<OpenVPNConnectError> m_error;
    std::optional<ConnectModel> m_info;
};

} // namespace kx
