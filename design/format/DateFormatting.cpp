/*
 * Computes calendar and clock differences between a date and a reference "now", and turns them
 * into the relative and absolute strings that DateFormat names. Years, months and days start from
 * a date-only estimate that wholeSteps corrects against real QDateTime arithmetic. Weeks derive
 * from days, and hours and minutes from the millisecond gap. Absolute formats render in local time
 * with the default locale.
 */
#include "design/format/DateFormatting.h"

#include <QLocale>
#include <QTimeZone>

namespace kx::design {

namespace {

/// Whole steps of `add` from `from` to `to`, truncated toward zero. `estimate` is a
/// first guess that may be one step too far either way (calendar dates ignore the time).
template <typename Add>
int wholeSteps(const QDateTime &from, const QDateTime &to, int estimate, Add add)
{
    int n = estimate;
    if (to >= from) {
        // The first loop pulls back an estimate that overshoots; the second pushes forward while
        // one more step still fits. At 10:00 one day with now at 09:00 the next day, the estimate
        // is 1, but adding a day passes now, so the result is 0.
        while (n > 0 && add(from, n) > to)
            --n;
        while (add(from, n + 1) <= to)
            ++n;
    } else {
        // This mirrors the case above for a `to` in the past: the result is negative and truncated
        // toward zero.
        while (n < 0 && add(from, n) < to)
            ++n;
        while (add(from, n - 1) >= to)
            --n;
    }
    return n;
}

QString render(const QDateTime &date, const QString &pattern)
{
    return QLocale().toString(date.toLocalTime(), pattern);
}

QString daysText(qint64 days)
{
    return QString::number(days) + QStringLiteral("일");
}

} // namespace

int DateFormatting::elapsedYears(const QDateTime &date, const QDateTime &now)
{
    // A date eleven months back but in the previous calendar year gives an estimate of 1; adding
    // one year passes now, so the result is 0.
    const int estimate = now.date().year() - date.toLocalTime().date().year();
    return wholeSteps(date, now, estimate, [](const QDateTime &d, int n) { return d.addYears(n); });
}

int DateFormatting::elapsedMonths(const QDateTime &date, const QDateTime &now)
{
    const QDate a = date.toLocalTime().date();
    const QDate b = now.toLocalTime().date();
    const int estimate = (b.year() - a.year()) * 12 + (b.month() - a.month());
    return wholeSteps(date, now, estimate, [](const QDateTime &d, int n) { return d.addMonths(n); });
}

int DateFormatting::elapsedWeeks(const QDateTime &date, const QDateTime &now)
{
    // Integer division truncates toward zero: 13 days gives 1, and −13 gives −1.
    return elapsedDays(date, now) / 7;
}

int DateFormatting::elapsedDays(const QDateTime &date, const QDateTime &now)
{
    const int estimate = int(date.toLocalTime().date().daysTo(now.toLocalTime().date()));
    return wholeSteps(date, now, estimate, [](const QDateTime &d, int n) { return d.addDays(n); });
}

qint64 DateFormatting::elapsedHours(const QDateTime &date, const QDateTime &now)
{
    return elapsedSeconds(date, now) / 3600;
}

qint64 DateFormatting::elapsedMinutes(const QDateTime &date, const QDateTime &now)
{
    return elapsedSeconds(date, now) / 60;
}

qint64 DateFormatting::elapsedSeconds(const QDateTime &date, const QDateTime &now)
{
    // 1999 ms gives 0 seconds, and −1999 ms gives −1.
    return date.msecsTo(now) / 1000;
}

bool DateFormatting::isYesterday(const QDateTime &date, const QDateTime &now)
{
    // Local calendar days are compared, so any time on the previous day counts.
    return date.toLocalTime().date() == now.toLocalTime().date().addDays(-1);
}

QString DateFormatting::dateFormat(const QDateTime &date, DateFormat format, const QDateTime &now)
{
    switch (format) {
    case DateFormat::relativeDay:
        return relativeDay(date, now);
    case DateFormat::relativeDateTime:
        return relativeDateTime(date, now);
    case DateFormat::relativeDateTimeLocalized:
        return relativeDateTimeLocalized(date, now);
    case DateFormat::convertHyhpenDate:
        return convertHyhpenDate(date);
    case DateFormat::convertDotDate:
        return convertDotDate(date);
    case DateFormat::convertDotFullDate:
        return convertDotFullDate(date);
    case DateFormat::convertLocalDate:
        return convertLocalDate(date);
    case DateFormat::convertTime:
        return convertTime(date, true, now);
    }
    // Reached only for a value outside the enum.
    return {};
}

QString DateFormatting::relativeDay(const QDateTime &date, const QDateTime &now)
{
    // Negated so a future date reads as positive days left; a date three days ahead gives 3
    // followed by the suffix.
    return daysText(-qint64(elapsedDays(date, now)));
}

QString DateFormatting::relativeDateTime(const QDateTime &date, const QDateTime &now)
{
    // When less than a whole day remains, the result falls to hours and minutes: 5 h 7 min ahead
    // gives hours 5 and minutes 307 % 60 = 7, so "05:07".
    const qint64 days = -qint64(elapsedDays(date, now));
    if (days > 0)
        return daysText(days);
    const qint64 hours = -elapsedHours(date, now);
    const qint64 minutes = (-elapsedMinutes(date, now)) % 60;
    // A past date makes both values negative or zero, so it reads "00:00".
    if (hours > 0 || minutes > 0)
        return QString::asprintf("%02lld:%02lld", hours, minutes);
    return QStringLiteral("00:00");
}

QString DateFormatting::relativeDateTimeLocalized(const QDateTime &date, const QDateTime &now)
{
    return relativeDateTimeLocalized(date, "%02lld시 %02lld분", now);
}

QString DateFormatting::relativeDateTimeLocalized(const QDateTime &date, const char *hoursMinutesPattern,
                                                  const QDateTime &now)
{
    const qint64 days = -qint64(elapsedDays(date, now));
    if (days > 0)
        return daysText(days);
    const qint64 hours = -elapsedHours(date, now);
    const qint64 minutes = (-elapsedMinutes(date, now)) % 60;
    // Unlike relativeDateTime, nothing here stops at zero, so a past date prints negative numbers.
    return QString::asprintf(hoursMinutesPattern, hours, minutes);
}

QString DateFormatting::convertHyhpenDate(const QDateTime &date)
{
    return render(date, QStringLiteral("yyyy-MM-dd"));
}

QString DateFormatting::convertDotDate(const QDateTime &date)
{
    return render(date, QStringLiteral("yyyy.MM.dd"));
}

QString DateFormatting::convertDotFullDate(const QDateTime &date)
{
    return render(date, QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

QString DateFormatting::convertLocalDate(const QDateTime &date)
{
    return render(date, QStringLiteral("yyyy년 MM월 dd일"));
}

QString DateFormatting::convertTime(const QDateTime &date, bool padded, const QDateTime &now)
{
    // There is no 24-hour cap: 90061 seconds gives 25:01:01, or "25:1:1" unpadded.
    const qint64 seconds = elapsedSeconds(date, now);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    return QString::asprintf(padded ? "%02lld:%02lld:%02lld" : "%01lld:%01lld:%01lld", hours, minutes, rest);
}

QString DateFormatting::dateTimeString(const std::optional<QString> &text, const QString &localeIdentifier,
                                       const QString &timeZoneIdentifier, const QDateTime &now)
{
    const QLocale locale(localeIdentifier);
    const QString pattern = QString::fromLatin1(dateTextPattern);
    const QTimeZone zone(timeZoneIdentifier.toUtf8());
    // An identifier that names no valid zone falls back to the machine's local zone.
    auto inZone = [&](const QDateTime &moment) { return zone.isValid() ? moment.toTimeZone(zone) : moment.toLocalTime(); };
    if (!text)
        return locale.toString(inZone(now), pattern);
    // Text that does not parse with dateTextPattern is returned unchanged.
    QDateTime parsed = QDateTime::fromString(*text, pattern);
    if (!parsed.isValid())
        return *text;
    // The parsed wall-clock time is taken as being in the given zone, so the re-rendered text
    // keeps the same clock value in a normalised layout.
    if (zone.isValid())
        parsed = QDateTime(parsed.date(), parsed.time(), zone);
    return locale.toString(inZone(parsed), pattern);
}

} // namespace kx::design
