#pragma once

#include <QJsonObject>
#include <QString>
#include <exception>
#include <string>

namespace kx {

/// A failure reported by one of our platform layers (the tunnel host, a
/// provider): an error domain, a code within it and a readable message.
/// Callers sort such errors by domain and code, never by message.
class PlatformError : public std::exception {
public:
    PlatformError(QString domain, int code, QString message = {});

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

    bool is(const QString &domain, int code) const { return m_domain == domain && m_code == code; }

    /// Wire form: {"domain": text, "code": integer, "message": text}.
    QJsonObject toJson() const;
    /// Reads the wire form; a malformed object gives a host-domain protocol error.
    static PlatformError fromJson(const QJsonObject &object);

private:
    QString m_domain;
    int m_code;
    QString m_message;
    std::string m_what;
};

/// Error domain and codes of the VPN configuration and connection layer.
namespace VPNError {
inline const QString domain = QStringLiteral("NEVPNErrorDomain");
enum Code : int {
    configurationInvalid = 1,
    configurationDisabled = 2,
    connectionFailed = 3,
    configurationStale = 4,
    configurationReadWriteFailed = 5,
    configurationUnknown = 6,
};
} // namespace VPNError

/// Error domain and codes of the tunnel-host link itself.
namespace HostError {
inline const QString domain = QStringLiteral("KXTunnelHostErrorDomain");
enum Code : int {
    /// The host could not be reached, or the connection to it was lost.
    notConnected = 1,
    /// The request is not one the host knows.
    unknownRequest = 2,
    /// The request's body is missing a field or has one of the wrong type.
    badRequest = 3,
    /// The caller may not touch what it names (another user's profile).
    notPermitted = 4,
    /// The peer broke the protocol (a reply that does not fit).
    protocolViolation = 5,
    /// The host failed inside (for example a module threw something unexpected).
    internalFailure = 6,
    /// The caller is neither root nor a member of the host's group.
    notInGroup = 7,
    /// The request would go over a limit (profile size or nesting, profiles per
    /// user, requests in flight on one connection or of one user).
    limitExceeded = 8,
    /// Another tunnel (another user's, or another profile's) holds the machine's VPN.
    tunnelBusy = 9,
    /// The profile names a web API the host's configuration does not allow.
    webAPINotAllowed = 10,
    /// The host took the request but gave no reply in time (it is stopped or hangs). Raised by the
    /// caller's side, never sent by the host.
    notAnswering = 11,
};
} // namespace HostError

} // namespace kx
