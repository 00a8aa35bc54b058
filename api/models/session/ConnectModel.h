#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The connection details of a sub-ID: addresses, VPN credentials and the certificate material
/// (the whole OpenVPN profile for "ovpn", the CA certificate for "ikev2").
struct ConnectModel {
    QString publicIP;
    QString serverIP;
    QString accessID;
    QString accessPassword;
    QString cert;

    static constexpr const char *publicIPKey = "pip";
    static constexpr const char *serverIPKey = "sip";
    static constexpr const char *accessIDKey = "aid";
    static constexpr const char *accessPasswordKey = "apw";
    static constexpr const char *certKey = "cert";

    static ConnectModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;

    friend bool operator==(const ConnectModel &, const ConnectModel &) = default;
};

} // namespace kx
