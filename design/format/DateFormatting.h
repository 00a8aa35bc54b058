#pragma once

#include "design/format/DateFormat.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kx::design {

/// Differences between a date and now, and renderings of a date. Everything uses the
/// user's locale (QLocale()) and local time zone; `now` defaults to the current moment
/// and is a parameter so that a caller can render against one fixed moment.
class DateFormatting {
public:
    /// Whole units from `date` to `now`, each unit counted alone and truncated toward
    /// zero; negative when `date` lies ahead. Hours and minutes are totals.
    static int elapsedYears(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static int elapsedMonths(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static int elapsedWeeks(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static int elapsedDays(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static qint64 elapsedHours(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static qint64 elapsedMinutes(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static qint64 elapsedSeconds(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    /// True when the date falls on the calendar day before today.
    static bool isYesterday(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());

    static QString dateFormat(const QDateTime &date, DateFormat format,
                              const QDateTime &now = QDateTime::currentDateTime());
    static QString relativeDay(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static QString relativeDateTime(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTime());
    static QString relativeDateTimeLocalized(const QDateTime &date,
                                             const QDateTime &now = QDateTime::currentDateTime());
    static QString convertHyhpenDate(const QDateTime &date);
    static QString convertDotDate(const QDateTime &date);
    static QString convertDotFullDate(const QDateTime &date);
    static QString convertLocalDate(const QDateTime &date);
    /// Time elapsed since the date: "%02d:%02d:%02d" when `padded`, else "%01d:%01d:%01d".
    static QString convertTime(const QDateTime &date, bool padded,
                               const QDateTime &now = QDateTime::currentDateTime());

    /// "yyyy-MM-dd HH:mm:ss" in the given locale and time zone (an unknown zone is
    /// ignored): the current moment without a text, a readable text in canonical form,
    /// and an unreadable text unchanged.
    static QString dateTimeString(const std::optional<QString> &text, const QString &localeIdentifier,
                                  const QString &timeZoneIdentifier,
                                  const QDateTime &now = QDateTime::currentDateTime());

    /// The pattern of the date texts the service sends.
    static constexpr const char *dateTextPattern = "yyyy-MM-dd HH:mm:ss";

private:
    friend class DateTextFormatting;
    /// The Korean remaining time with the hours-and-minutes pattern given: dates and
    /// date texts use different ones.
    static QString relativeDateTimeLocalized(const QDateTime &date, const char *hoursMinutesPattern,
                                             const QDateTime &now);
};

} // namespace kx::design
