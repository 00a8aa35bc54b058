/*
 * Reads typed fields from one JSON record, throwing a bad-request PlatformError through refuse()
 * whenever a field has the wrong type or a required one is missing.
 */
#include "platform/hostlink/FieldReader.h"

#include "platform/hostlink/PlatformError.h"

namespace kx::hostlink {

namespace {
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}
} // namespace

void FieldReader::refuse(const QString &name) const
{
    throw PlatformError(
        HostError::domain, HostError::badRequest, QStringLiteral("malformed %1 field %2").arg(m_record, name));
}

QString FieldReader::text(const QString &name) const
{
    // m_object is a reference, so the reader must not outlive the object given to its constructor.
    const QJsonValue value = m_object.value(name);
    if (!value.isString())
        refuse(name);
    return value.toString();
}

std::optional<QString> FieldReader::optionalText(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        refuse(name);
    return value.toString();
}

std::optional<QJsonObject> FieldReader::optionalObject(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    if (absent(value))
        return std::nullopt;
    if (!value.isObject())
        refuse(name);
    return value.toObject();
}

QJsonArray FieldReader::array(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    if (absent(value))
        return {};
    if (!value.isArray())
        refuse(name);
    return value.toArray();
}

bool FieldReader::flag(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    // Only a missing key reads as false; an explicit null is refused, unlike the optional readers.
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        refuse(name);
    return value.toBool();
}

int FieldReader::integer(const QString &name) const
{
    const QJsonValue value = m_object.value(name);
    // Null is refused here as in flag(); toInt() also gives 0 for a number that is not a whole
    // int, e.g. 2.5.
    if (value.isUndefined())
        return 0;
    if (!value.isDouble())
        refuse(name);
    return value.toInt();
}

} // namespace kx::hostlink
