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
    /// An absent key is kept as empty bytes.
    OpenVPNConfig(QString vpnName, std::optional<ConnectModel> connectInfo, QString appName, QString bundleID,
        QString baseURL, const std::optional<QByteArray> &cryptionKey, OSPlatform os, bool isSystemextension,
        bool isAutoConnect, std::int64_t secAutoConnect, bool isDebugMode)
        : vpnName(std::move(vpnName))
        , connectInfo(std::move(connectInfo))
        , appName(std::move(appName))
        , bundleID(std::move(bundleID))
        , baseURL(std::move(baseURL))
        , cryptionKey(cryptionKey.value_or(QByteArray()))
        , os(os)
        , isSystemextension(isSystemextension)
        , isAutoConnect(isAutoConnect)
        , secAutoConnect(secAutoConnect)
        , m_isDebugMode(isDebugMode)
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
