#pragma once

#include "tunnel/openvpn/OpenVPNManagementMessage.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kx {

/// Turns the management interface's lines into messages. An >UPDOWN block
/// spans several lines and comes out as one message at its END line.
class OpenVPNManagementParser {
public:
    /// Takes one line without its line break; returns a message when one is complete.
    std::optional<OpenVPNManagementMessage> feed(const QString &line);

    /// The management interface's quoting of one argument: double quotes, with
    /// backslash and double quote escaped. Throws std::invalid_argument for a
    /// line break, which would end the command early.
    static QByteArray quote(const QString &argument);

private:
    std::optional<OpenVPNManagementMessage> m_updown;
};

} // namespace kx
