#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <optional>

namespace kx {

/// Checks a profile from the web API before openvpn sees it. The profile is
/// read exactly as openvpn 2.6 reads a config file (line pieces, comments,
/// quoting, leading dashes, where an inline block ends); anything it cannot
/// read the same way is refused. Only client directives on an allow-list
/// pass; anything that runs programs, loads modules, reads or writes files,
/// chooses local resources or touches management and logging is refused, and
/// key material is accepted only inline.
///
/// The text handed on is written anew from what was judged: one directive per
/// line with every argument quoted, inline blocks between their exact tags,
/// no comments, and never a local port of its own ("nobind").
class OpenVPNProfileFilter {
public:
    struct Result {
        QByteArray text; ///< the profile as openvpn reads it
        bool autologin; ///< no auth-user-pass directive: no user name or password is asked
        bool privateKeyPassphrase; ///< the inline key is encrypted
    };

    /// Throws OpenVPNAdapterError (configurationRefused) naming the first
    /// line or directive that is not allowed. The message never quotes block contents.
    static Result filter(const QByteArray &profile);

    /// The words of one config line as openvpn 2.6 splits them (comments,
    /// double and single quotes, backslash escapes); no value when openvpn
    /// refuses the line (a stray backslash, an open quote) or would drop words
    /// from it (more than sixteen).
    static std::optional<QByteArrayList> tokenize(QByteArrayView line);
};

} // namespace kx
