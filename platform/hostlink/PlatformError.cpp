/*
 * Builds PlatformError values, forming their what() text once, and converts them to and from the
 * {"domain", "code", "message"} wire object.
 */
#include "platform/hostlink/PlatformError.h"

namespace kx {

namespace {
const QString kDomainKey = QStringLiteral("domain");
const QString kCodeKey = QStringLiteral("code");
const QString kMessageKey = QStringLiteral("message");
} // namespace

PlatformError::PlatformError(QString domain, int code, QString message)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_message(std::move(message))
{
    // what() returns a pointer into m_what, so the text must live as long as the error. For
    // example, domain "D", code 3 and message "x" give "D 3: x".
    m_what = QStringLiteral("%1 %2: %3").arg(m_domain).arg(m_code).arg(m_message).toStdString();
}

QJsonObject PlatformError::toJson() const
{
    return QJsonObject { { kDomainKey, m_domain }, { kCodeKey, m_code }, { kMessageKey, m_message } };
}

PlatformError PlatformError::fromJson(const QJsonObject &object)
{
    const auto domain = object.value(kDomainKey);
    const auto code = object.value(kCodeKey);
    // A missing message reads as empty text. A bad domain or code is not thrown but returned as a
    // protocolViolation error, so the caller still gets an error to report.
    if (!domain.isString() || !code.isDouble())
        return PlatformError(HostError::domain, HostError::protocolViolation, QStringLiteral("malformed error"));
    return PlatformError(domain.toString(), code.toInt(), object.value(kMessageKey).toString());
}

} // namespace kx
