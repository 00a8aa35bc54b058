#pragma once

#include "design/format/DateFormat.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kx::design {

/// Renderings and tests of date texts of the form "yyyy-MM-dd HH:mm:ss", read in the
/// user's locale and local time zone. A text that cannot be read renders as the empty
/// text and tests false.
class DateTextFormatting {
public:
    static std::optional<QDateTime> toDate(const QString &text);

    static QString dateFormat(const QString &text, DateFormat format,
                              const QDateTime &now = QDateTime::currentDateTime());
    static QString relativeDay(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    static QString relativeDateTime(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    /// Days left, else "%01d시간 %01d분" of the hours and minutes left.
    static QString relativeDateTimeLocalized(const QString &text,
                                             const QDateTime &now = QDateTime::currentDateTime());
    static QString convertHyhpenDate(const QString &text);
    static QString convertDotDate(const QString &text);
    static QString convertDotFullDate(const QString &text);
    static QString convertLocalDate(const QString &text);
    static QString convertTime(const QString &text, bool padded,
                               const QDateTime &now = QDateTime::currentDateTime());

    /// Now is not earlier than the date plus 7 calendar days.
    static bool isPassWeek(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    /// Now is not earlier than the date plus 1 second.
    static bool isPassNow(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    /// The date lies ahead, less than one day from now.
    static bool isRemainOneDay(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    /// The date lies ahead, less than `days` days from now.
    static bool isRemainDay(const QString &text, int days, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace kx::design
