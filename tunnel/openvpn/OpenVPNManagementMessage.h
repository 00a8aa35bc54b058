#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace kx {

/// One notification or reply of openvpn's management interface.
struct OpenVPNManagementMessage {
    enum class Kind {
        state, ///< >STATE: name in `name`, description in `text`
        log, ///< >LOG: flags in `name`, message in `text`
        fatal, ///< >FATAL: message in `text`
        hold, ///< >HOLD:
        passwordNeeded, ///< >PASSWORD:Need '<name>' ...; `text` says "username/password" or "password"
        passwordFailed, ///< >PASSWORD:Verification Failed: '<name>'
        passwordOther, ///< other >PASSWORD: lines (auth tokens): never logged
        info, ///< >INFO: and >INFOMSG:
        updown, ///< a whole >UPDOWN:UP|DOWN block with its environment
        bytecount,
        success, ///< SUCCESS: reply
        error, ///< ERROR: reply
        other,
    };

    Kind kind = Kind::other;
    QString name;
    QString text;
    QMap<QString, QString> environment;
};

} // namespace kx
