/*
 * Checks DateFormatting's renderings of a QDateTime against a fixed moment, 2024-03-01 18:30 local
 * time, with the Korean locale and the Seoul zone pinned by PinnedPlace. The table test runs each
 * DateFormat value through dateFormat; the other tests cover a fixed-pattern text, unpadded
 * elapsed time, each elapsed-unit counter, the yesterday check and rendering the current moment in
 * a named zone. Every call gets `now` passed in, so no result depends on the clock.
 */
#include "design/format/DateFormatting.h"

#include "tests/design/format/PinnedPlace.h"

#include <QTimeZone>

using namespace kx::design;

namespace {

class DateFormattingTest : public kxtest::PinnedPlace {};

// Built as local time; with the pinned Seoul zone this is 09:30 UTC, as the UTC case in
// DateTimeInAChosenPlace expects.
const QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(18, 30, 0));

// A moment the given number of seconds after now; negative values give past moments.
QDateTime ahead(qint64 seconds)
{
    return now.addSecs(seconds);
}

} // namespace

TEST_F(DateFormattingTest, RendersEachFormatAgainstNow)
{
    struct Case {
        QDateTime date;
        DateFormat format;
        const char *expected;
    };
    // For future moments relativeDateTime shows whole days from one day up (26 h gives 1),
    // otherwise hours and minutes with seconds dropped (5 h 7 min 30 s gives 05:07); past moments
    // show 00:00. convertTime counts time since the date, so 3725 s ago is 1 h 2 min 5 s, hours
    // run past 24, and a future date gives negative parts.
    const Case cases[] = {
        {ahead(26 * 3600), DateFormat::relativeDateTime, "1일"},
        {ahead(5 * 3600 + 7 * 60 + 30), DateFormat::relativeDateTime, "05:07"},
        {ahead(30 * 60), DateFormat::relativeDateTime, "00:30"},
        {ahead(30), DateFormat::relativeDateTime, "00:00"},
        {ahead(-3600), DateFormat::relativeDateTime, "00:00"},
        {ahead(5 * 3600 + 7 * 60 + 30), DateFormat::relativeDateTimeLocalized, "05시 07분"},
        {ahead(2 * 86400 + 5 * 3600), DateFormat::relativeDateTimeLocalized, "2일"},
        {ahead(-(2 * 3600 + 5 * 60)), DateFormat::relativeDateTimeLocalized, "-2시 -5분"},
        {ahead(2 * 86400 + 5 * 3600), DateFormat::relativeDay, "2일"},
        {ahead(-3 * 86400), DateFormat::relativeDay, "-3일"},
        {ahead(5 * 3600), DateFormat::relativeDay, "0일"},
        {ahead(-3725), DateFormat::convertTime, "01:02:05"},
        {ahead(-(27 * 3600 + 3 * 60 + 9)), DateFormat::convertTime, "27:03:09"},
        {ahead(65), DateFormat::convertTime, "00:-1:-5"},
        {now, DateFormat::convertHyhpenDate, "2024-03-01"},
        {now, DateFormat::convertDotDate, "2024.03.01"},
        {now, DateFormat::convertDotFullDate, "2024.03.01 18:30:00"},
        {now, DateFormat::convertLocalDate, "2024년 03월 01일"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateFormatting::dateFormat(c.date, c.format, now), QString::fromUtf8(c.expected))
            << "format " << int(c.format) << " of " << c.date.toString(Qt::ISODate).toStdString();
}

TEST_F(DateFormattingTest, FixedPatternsShowTheMomentInTheUsersTimeZone)
{
    // 20:00 UTC is 05:00 the next day in Seoul, nine hours ahead, so the date rolls over as well.
    const QDateTime utc(QDate(2024, 3, 1), QTime(20, 0, 0), Qt::UTC);
    EXPECT_EQ(DateFormatting::convertDotFullDate(utc), "2024.03.02 05:00:00");
}

TEST_F(DateFormattingTest, UnpaddedElapsedTime)
{
    EXPECT_EQ(DateFormatting::convertTime(ahead(-3725), false, now), "1:2:5");
    EXPECT_EQ(DateFormatting::convertTime(ahead(-3725), true, now), "01:02:05");
}

TEST_F(DateFormattingTest, ElapsedUnitsAreCountedAloneAndTruncated)
{
    struct Case {
        QDateTime date;
        int years, months, weeks, days;
        qint64 hours, minutes, seconds;
    };
    // Each unit is the whole span counted in that unit alone, not a remainder: 8 days and 1 second
    // ago is 1 week, 8 days, 192 hours and 11520 minutes. A date after now gives negative counts.
    // The year-and-a-month case spans 365 days to 2024-02-01 plus the 29 days of February 2024, so
    // 394 days and 56 weeks.
    const Case cases[] = {
        {ahead(-(2 * 3600 + 5 * 60)), 0, 0, 0, 0, 2, 125, 7500},
        {ahead(2 * 3600 + 5 * 60), 0, 0, 0, 0, -2, -125, -7500},
        {ahead(-(8 * 86400 + 1)), 0, 0, 1, 8, 192, 11520, 691201},
        // One second short of a whole day is no day.
        {ahead(-(86400 - 1)), 0, 0, 0, 0, 23, 1439, 86399},
        // 2023-02-01 18:30 to 2024-03-01 18:30: a year and a month exactly.
        {QDateTime(QDate(2023, 2, 1), QTime(18, 30)), 1, 13, 56, 394, 394 * 24, 394 * 24 * 60, 394 * 86400LL},
        // Just short of a month: 2024-02-01 18:30:01.
        {QDateTime(QDate(2024, 2, 1), QTime(18, 30, 1)), 0, 0, 4, 28, 695, 41759, 2505599},
    };
    for (const Case &c : cases) {
        // Labels every failure below with the case's date, since seven checks share one loop.
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(DateFormatting::elapsedYears(c.date, now), c.years);
        EXPECT_EQ(DateFormatting::elapsedMonths(c.date, now), c.months);
        EXPECT_EQ(DateFormatting::elapsedWeeks(c.date, now), c.weeks);
        EXPECT_EQ(DateFormatting::elapsedDays(c.date, now), c.days);
        EXPECT_EQ(DateFormatting::elapsedHours(c.date, now), c.hours);
        EXPECT_EQ(DateFormatting::elapsedMinutes(c.date, now), c.minutes);
        EXPECT_EQ(DateFormatting::elapsedSeconds(c.date, now), c.seconds);
    }
}

TEST_F(DateFormattingTest, YesterdayIsTheCalendarDayBefore)
{
    // Any time on 2024-02-29, the leap day before now's date, counts; the same day and two days
    // before do not.
    EXPECT_TRUE(DateFormatting::isYesterday(QDateTime(QDate(2024, 2, 29), QTime(0, 0)), now));
    EXPECT_TRUE(DateFormatting::isYesterday(QDateTime(QDate(2024, 2, 29), QTime(23, 59)), now));
    EXPECT_FALSE(DateFormatting::isYesterday(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), now));
    EXPECT_FALSE(DateFormatting::isYesterday(QDateTime(QDate(2024, 2, 28), QTime(23, 59)), now));
}

TEST_F(DateFormattingTest, DateTimeInAChosenPlace)
{
    struct Case {
        std::optional<QString> text;
        const char *zone;
        const char *expected;
    };
    // Given text comes back unchanged, even when empty or not a date; with no text, now is
    // rendered in the named zone: 18:30 in Seoul is 09:30 UTC.
    const Case cases[] = {
        {QString("2024-03-01 18:30:00"), "Asia/Seoul", "2024-03-01 18:30:00"},
        {QString("not a date"), "Asia/Seoul", "not a date"},
        {QString(""), "Asia/Seoul", ""},
        {std::nullopt, "UTC", "2024-03-01 09:30:00"},
        {std::nullopt, "Asia/Seoul", "2024-03-01 18:30:00"},
        // An unknown zone is ignored: the user's zone applies.
        {std::nullopt, "Mars/Olympus", "2024-03-01 18:30:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateFormatting::dateTimeString(c.text, "ko_KR", c.zone, now), QString::fromUtf8(c.expected))
            << c.text.value_or("(none)").toStdString() << " in " << c.zone;
}
