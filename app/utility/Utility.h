#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace kx {

/// The text formats the forms check; each pattern must match the whole text.
class RegexType {
public:
    enum class Kind { pattern, userID, userPassword, name, email, phone, subID, subIDPassword };

    RegexType(Kind kind)
        : m_kind(kind)
    { }
    /// Any pattern the caller supplies.
    static RegexType pattern(QString format);

    Kind kind() const { return m_kind; }
    /// The pattern text of the case.
    QString regex() const;

private:
    Kind m_kind;
    QString m_format;
};

/// True when the whole text matches the case's pattern.
bool isValidRegex(const RegexType &type, const QString &text);
bool isValidRegex(const QString &pattern, const QString &text);
/// True when the whole text is an e-mail address (letters of any case).
bool isValidEmailRegex(const QString &email);

/// The number with dashes (3-3-4 for ten digits, 3-4-4 for eleven), or the text unchanged.
QString formattedPhoneNumber(const QString &text);

/// The key of a stored shortcut text: its first character, lower-cased; nothing for an empty text.
std::optional<QChar> keyEquivalent(const QString &text);

/// Time stamp "yyyyMMddHHmmss" and four random digits: always 18 characters.
QString makeOrderID();
/// Time stamp and a new upper-case UUID.
QString makeOrderUUID();

// The primary Ethernet interface's MAC address is tunnel/device's getDeviceID().
/// One two-digit lower-case hex text per byte.
QStringList hexStrings(const QByteArray &bytes);

/// Opens a web page in the user's browser. Only https addresses are opened; any
/// other text does nothing. False when nothing was opened; when an https page could
/// not be opened, the user is told (the `pageOpenFail` popup).
bool openURL(const QString &url);
/// Replaces how pages are opened (the program hands in the desktop's opener; tests
/// record). The default opens nothing.
void setURLOpener(std::function<bool(const QUrl &)> opener);

} // namespace kx
