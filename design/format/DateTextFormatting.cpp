#include "design/format/DateTextFormatting.h"

#include "design/format/DateFormatting.h"

namespace kx::design {

std::optional<QDateTime> DateTextFormatting::toDate(const QString &text)
{
    // No time zone is given, so the text is read as local time. A text that does not match the
    // pattern field by field, or that names an impossible time, gives an invalid QDateTime.
    const QDateTime date = QDateTime::fromString(text, QString::fromLatin1(DateFormatting::dateTextPattern));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString DateTextFormatting::dateFormat(const QString &text, DateFormat format, const QDateTime &now)
{
    const auto date = toDate(text);
    if (!date)
        return {};
    // Only this format needs the pattern for date texts; the public DateFormatting path would use
    // the one for dates.
    if (format == DateFormat::relativeDateTimeLocalized)
        return DateFormatting::relativeDateTimeLocalized(*date, "%01lld시간 %01lld분", now);
    return DateFormatting::dateFormat(*date, format, now);
}

QString DateTextFormatting::relativeDay(const QString &text, const QDateTime &now)
{
    return dateFormat(text, DateFormat::relativeDay, now);
}

QString DateTextFormatting::relativeDateTime(const QString &text, const QDateTime &now)
{
    return dateFormat(text, DateFormat::relativeDateTime, now);
}

QString DateTextFormatting::relativeDateTimeLocalized(const QString &text, const QDateTime &now)
{
    return dateFormat(text, DateFormat::relativeDateTimeLocalized, now);
}

QString DateTextFormatting::convertHyhpenDate(const QString &text)
{
    return dateFormat(text, DateFormat::convertHyhpenDate);
}

QString DateTextFormatting::convertDotDate(const QString &text)
{
    return dateFormat(text, DateFormat::convertDotDate);
}

QString DateTextFormatting::convertDotFullDate(const QString &text)
{
    return dateFormat(text, DateFormat::convertDotFullDate);
}

QString DateTextFormatting::convertLocalDate(const QString &text)
{
    return dateFormat(text, DateFormat::convertLocalDate);
}

QString DateTextFormatting::convertTime(const QString &text, bool padded, const QDateTime &now)
{
    const auto date = toDate(text);
    // The padding flag has no DateFormat value, so this calls the formatter directly instead of
    // going through dateFormat.
    return date ? DateFormatting::convertTime(*date, padded, now) : QString();
}

bool DateTextFormatting::isPassWeek(const QString &text, const QDateTime &now)
{
    const auto date = toDate(text);
    return date && now >= date->addDays(7);
}

bool DateTextFormatting::isPassNow(const QString &text, const QDateTime &now)
{
    const auto date = toDate(text);
    // At exactly the date this is still false; it turns true one second later.
    return date && now >= date->addSecs(1);
}

bool DateTextFormatting::isRemainOneDay(const QString &text, const QDateTime &now)
{
    return isRemainDay(text, 1, now);
}

bool DateTextFormatting::isRemainDay(const QString &text, int days, const QDateTime &now)
{
    const auto date = toDate(text);
    // Both ends are open. With days 1 and a date at 12:00, now 11:00 the same day gives true,
    // while now equal to the date or exactly 86400 s before it gives false. The qint64 cast keeps
    // days × 86400 from overflowing int.
    return date && *date > now && now > date->addSecs(-qint64(days) * 86400);
}

} // namespace kx::design
