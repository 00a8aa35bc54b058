#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx {

/// Checks a profile from the web API before openvpn sees it. Only client
/// directives on an allow-list pass; anything that runs programs, loads
/// plugins, reads or writes files, or touches management and logging is
/// refused, and key material is accepted only inline.
class OpenVPNProfileFilter {
public:
    struct Result {
        QByteArray text; ///< the profile as openvpn reads it
        bool autologin; ///< no auth-user-pass directive: no user name or password is asked
        bool privateKeyPassphrase; ///< the inline key is encrypted
    };

    /// Throws OpenVPNAdapterError (configurationRefused) naming the first
    /// directive that is not allowed. The message never quotes block contents.
    static Result filter(const QByteArray &profile);

    /// The words of one config line as openvpn splits them (quotes, backslash).
    static QStringList tokenize(const QString &line);
};

} // namespace kx
