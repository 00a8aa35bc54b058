#pragma once

#include "api/base/OSPlatform.h"
#include "api/models/session/ConnectModel.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kx {

/// The application's settings for the OpenVPN tunnel: what the tunnel
/// service writes into the profile and its provider configuration. A plain
/// value; only the debug flag is fixed once made.
class OpenVPNConfig {
public:
    /// What a config is made of, named at the call site: three flags and a number in a row
    /// read alike.
    struct Fields {
        QString vpnName;
        std::optional<ConnectModel> connectInfo;
        QString appName;
        QString bundleID;
        QString baseURL;
        std::optional<QByteArray> cryptionKey;
        OSPlatform os = OSPlatform::macOS;
        bool isSystemextension = false;
        bool isAutoConnect = false;
        std::int64_t secAutoConnect = 0;
        bool isDebugMode = false;
    };

    /// An absent key is kept as empty bytes.
    explicit OpenVPNConfig(Fields fields)
        : vpnName(std::move(fields.vpnName))
        , connectInfo(std::move(fields.connectInfo))
        , appName(std::move(fields.appName))
        , bundleID(std::move(fields.bundleID))
        , baseURL(std::move(fields.baseURL))
        , cryptionKey(fields.cryptionKey.value_or(QByteArray()))
        , os(fields.os)
        , isSystemextension(fields.isSystemextension)
        , isAutoConnect(fields.isAutoConnect)
        , secAutoConnect(fields.secAutoConnect)
        , m_isDebugMode(fields.isDebugMode)
    { }

    /// Sub-ID of the service: the profile's name and the "subID" entry.
    QString vpnName;
    /// Its serverIP becomes the server address, its accessID the user name.
    std::optional<ConnectModel> connectInfo;
    QString appName;
    QString bundleID;
    QString baseURL;
    /// Raw bytes of the key sealing the token file; empty when none is known.
    QByteArray cryptionKey;
    OSPlatform os;
    bool isSystemextension;
    bool isAutoConnect;
    /// Connection time-out in seconds handed to the extension.
    std::int64_t secAutoConnect;

    bool isDebugMode() const { return m_isDebugMode; }

private:
    bool m_isDebugMode;
};

} // namespace kx
