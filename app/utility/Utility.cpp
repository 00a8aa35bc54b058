/*
 * Collects the form helpers: text patterns with whole-text checks, phone formatting, shortcut
 * keys, order identifiers, hex text and opening https pages. The page opener lives in a
 * function-local static that setURLOpener replaces. openURL checks the address first and posts a
 * pageOpenFail notice when the opener is empty or declines.
 */
#include "app/utility/Utility.h"

#include "app/utility/AppNotification.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace kx {

namespace {

std::function<bool(const QUrl &)> &opener()
{
    // The desktop's opener needs the GUI; until the program hands it in, nothing opens.
    static std::function<bool(const QUrl &)> current = [](const QUrl &) { return false; };
    return current;
}

QString timeStamp()
{
    // Local time to the second, so IDs made within the same second share this prefix.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace

RegexType RegexType::pattern(QString format)
{
    RegexType type(Kind::pattern);
    type.m_format = std::move(format);
    return type;
}

QString RegexType::regex() const
{
    switch (m_kind) {
    case Kind::pattern:
        return m_format;
    case Kind::userID:
        return QStringLiteral(R"(^(?=.*[a-z])(?=.*\d)[a-z0-9]{6,20}$)");
    case Kind::userPassword:
        return QStringLiteral(R"(^(?=.*[a-zA-Z])(?=.*[0-9])(?=.*[!@#$%^&])[a-zA-Z0-9!@#$%^&]{8,12}$)");
    case Kind::name:
        return QStringLiteral(u"^[가-힣a-zA-Z]{2,20}$");
    case Kind::email:
        return QStringLiteral(R"(^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)");
    case Kind::phone:
        return QStringLiteral(R"(^01(?:0|1|[6-9])?(?:\d{3}|\d{4})?\d{4}$)");
    case Kind::subID:
        return QStringLiteral(R"(^[a-z0-9]{4,16}$)");
    case Kind::subIDPassword:
        return QStringLiteral(R"(^[a-zA-Z0-9!@#$%^&]{4,16}$)");
    }
    return QString();
}

bool isValidRegex(const RegexType &type, const QString &text)
{
    return isValidRegex(type.regex(), text);
}

bool isValidRegex(const QString &pattern, const QString &text)
{
    // The whole text must match, as a "MATCHES" predicate asks.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    // A malformed caller pattern from RegexType::pattern counts as no match rather than an error.
    if (!expression.isValid())
        return false;
    return expression.match(text).hasMatch();
}

bool isValidEmailRegex(const QString &email)
{
    static const QRegularExpression expression(
        QStringLiteral(R"(^[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}$)"), QRegularExpression::CaseInsensitiveOption);
    return expression.isValid() && expression.match(email).hasMatch();
}

QString formattedPhoneNumber(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        // Every non-numeric character, spaces and dashes included, is dropped, so "010 1234 5678"
        // gives 11 digits and becomes 010-1234-5678.
        if (c.isNumber())
            digits += c;
    }
    if (digits.size() == 10)
        return digits.left(3) + QLatin1Char('-') + digits.mid(3, 3) + QLatin1Char('-') + digits.right(4);
    if (digits.size() == 11)
        return digits.left(3) + QLatin1Char('-') + digits.mid(3, 4) + QLatin1Char('-') + digits.right(4);
    return text;
}

std::optional<QChar> keyEquivalent(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.isEmpty())
        return std::nullopt;
    // Only the first character counts: "Ctrl" gives 'c'.
    return lower.front();
}

QString makeOrderID()
{
    const quint32 number = QRandomGenerator::system()->bounded(10000u);
    // The arg call pads to four digits, so 7 becomes "0007".
    return timeStamp() + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

QString makeOrderUUID()
{
    return timeStamp() + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QStringList hexStrings(const QByteArray &bytes)
{
    QStringList parts;
    // The cast to quint8 keeps bytes above 0x7F positive, so 0xFF prints "ff".
    for (const char byte : bytes)
        parts << QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0'));
    return parts;
}

bool openURL(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // An address that is not https or has no host returns false without a notice.
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty())
        return false;
    // An empty std::function counts as no opener, so an empty replacement also leads to the
    // notice.
    if (opener() && opener()(parsed))
        return true;
    // A button that does nothing leaves the user guessing; the popup a button may raise next comes first.
    AppNotification::postNotice(PopupType(PopupType::Kind::pageOpenFail));
    return false;
}

void setURLOpener(std::function<bool(const QUrl &)> replacement)
{
    opener() = std::move(replacement);
}

} // namespace kx
