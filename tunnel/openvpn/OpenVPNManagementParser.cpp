/*
 * Parses openvpn management lines into messages by their prefix, and quotes arguments for commands
 * sent back. Most lines yield a message at once. >UPDOWN lines are collected across calls in the
 * pending m_updown state until the ENV,END line. So one parser must see a connection's lines in
 * order.
 */
#include "tunnel/openvpn/OpenVPNManagementParser.h"

#include <stdexcept>

namespace kx {

namespace {

using Kind = OpenVPNManagementMessage::Kind;

/// The text between the first pair of single quotes: 'Auth' -> Auth.
QString quotedName(const QString &text)
{
    // Example: "Need 'Auth' password" gives Auth; with fewer than two quotes the result is empty.
    const qsizetype open = text.indexOf(QLatin1Char('\''));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('\''), open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

} // namespace

QByteArray OpenVPNManagementParser::quote(const QString &argument)
{
    // A newline, carriage return or NUL would end or split the command line, so such an argument
    // is refused.
    if (argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r')) || argument.contains(QChar(0)))
        throw std::invalid_argument("line break in a management argument");
    QByteArray out = "\"";
    // Escapes in UTF-8 bytes, so a"b becomes "a\"b". Multibyte characters pass unchanged because
    // none of their bytes is a backslash or a quote.
    for (const char c : argument.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<OpenVPNManagementMessage> OpenVPNManagementParser::feed(const QString &line)
{
    OpenVPNManagementMessage message;
    if (line.startsWith(QLatin1String(">UPDOWN:"))) {
        const QString rest = line.mid(8);
        // ENV lines fill the block opened by the preceding header line; with no open block they
        // are dropped.
        if (rest.startsWith(QLatin1String("ENV,"))) {
            if (!m_updown)
                return std::nullopt;
            const QString pair = rest.mid(4);
            if (pair == QLatin1String("END"))
                return std::exchange(m_updown, std::nullopt);
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            // Pairs without '=' or with an empty name are skipped; a repeated name keeps the last
            // value.
            if (eq > 0)
                m_updown->environment.insert(pair.left(eq), pair.mid(eq + 1));
            return std::nullopt;
        }
        // A new header replaces any unfinished block and discards its collected environment.
        m_updown = OpenVPNManagementMessage { Kind::updown, rest, {}, {} };
        return std::nullopt;
    }
    if (line.startsWith(QLatin1String(">STATE:"))) {
        // >STATE:time,NAME,description,local,remote,...
        const QStringList fields = line.mid(7).split(QLatin1Char(','));
        message.kind = Kind::state;
        message.name = fields.value(1);
        message.text = fields.value(2);
    } else if (line.startsWith(QLatin1String(">LOG:"))) {
        // >LOG:time,flags,message (the message may hold commas)
        const QString rest = line.mid(5);
        const qsizetype first = rest.indexOf(QLatin1Char(','));
        const qsizetype second = first < 0 ? -1 : rest.indexOf(QLatin1Char(','), first + 1);
        message.kind = Kind::log;
        message.name = second < 0 ? QString() : rest.mid(first + 1, second - first - 1);
        message.text = second < 0 ? rest : rest.mid(second + 1);
    } else if (line.startsWith(QLatin1String(">FATAL:"))) {
        message.kind = Kind::fatal;
        message.text = line.mid(7);
    } else if (line.startsWith(QLatin1String(">HOLD:"))) {
        message.kind = Kind::hold;
        message.text = line.mid(6);
    } else if (line.startsWith(QLatin1String(">PASSWORD:"))) {
        const QString rest = line.mid(10);
        if (rest.startsWith(QLatin1String("Need "))) {
            message.kind = Kind::passwordNeeded;
            message.name = quotedName(rest);
            // Takes the first word after the closing quote: "Need 'Auth' username/password" gives
            // username/password.
            message.text = rest.section(QLatin1Char('\''), 2).trimmed().section(QLatin1Char(' '), 0, 0);
        } else if (rest.startsWith(QLatin1String("Verification Failed"))) {
            message.kind = Kind::passwordFailed;
            message.name = quotedName(rest);
        } else {
            message.kind = Kind::passwordOther;
        }
    } else if (line.startsWith(QLatin1String(">INFO:")) || line.startsWith(QLatin1String(">INFOMSG:"))) {
        message.kind = Kind::info;
        message.text = line.mid(line.indexOf(QLatin1Char(':')) + 1);
    } else if (line.startsWith(QLatin1String(">BYTECOUNT:"))) {
        message.kind = Kind::bytecount;
        message.text = line.mid(11);
    } else if (line.startsWith(QLatin1String("SUCCESS:"))) {
        message.kind = Kind::success;
        message.text = line.mid(8).trimmed();
    } else if (line.startsWith(QLatin1String("ERROR:"))) {
        message.kind = Kind::error;
        message.text = line.mid(6).trimmed();
    } else {
        message.kind = Kind::other;
        message.text = line;
    }
    return message;
}

} // namespace kx
