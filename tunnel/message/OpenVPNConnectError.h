#pragma once

#include <QString>
#include <exception>
#include <string>

namespace kx {

class JsonDecoder;
class JsonValue;

/// Errors of the extension's connect path, also carried to the application
/// inside a response as `{"<case>":{<payload>}}`.
class OpenVPNConnectError : public std::exception {
public:
    enum class Kind {
        timeout,
        notFoundServiceInfo,
        notFoundConnectInfo,
        notFoundService,
        evaluationFailed,
        moduleError
    };

    explicit OpenVPNConnectError(Kind kind);
    /// A fatal error of the OpenVPN engine with its message (empty when it gave none).
    static OpenVPNConnectError moduleError(const QString &message);

    Kind kind() const { return m_kind; }
    /// The payload of moduleError; empty for the other cases.
    const QString &message() const { return m_message; }
    /// The case as written in code, with its payload: `moduleError(message: "…")`.
    const char *what() const noexcept override { return m_description.c_str(); }

    static OpenVPNConnectError decode(const JsonDecoder &decoder);
    JsonValue encode() const;

    friend bool operator==(const OpenVPNConnectError &a, const OpenVPNConnectError &b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    OpenVPNConnectError(Kind kind, QString message);

    Kind m_kind;
    QString m_message;
    std::string m_description;
};

} // namespace kx
