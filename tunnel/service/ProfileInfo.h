#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace kx {

/// One packet-tunnel profile to write.
struct ProfileInfo {
    /// User name of the tunnel protocol; left unset when absent.
    std::optional<QString> username;
    /// The profile's name; the tunnel service uses the sub-ID.
    QString profileName;
    /// The provider bundle identifier (of the packet-tunnel provider, not of the application).
    QString bundleID;
    QString serverIP;
    /// The provider configuration.
    QVariantMap config;
    /// Install the on-demand connect rule.
    bool isAutoConnect = false;
    /// Exclude local networks.
    bool isSystemextension = false;
};

} // namespace kx
