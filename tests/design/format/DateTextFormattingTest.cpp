/*
 * Checks DateTextFormatting, which reads date texts in the layout yyyy-MM-dd HH:mm:ss as local
 * time and then formats or tests them against a fixed now of 2024-03-01 18:30, with the place
 * pinned by PinnedPlace. Texts in any other layout, or naming an impossible date, give an empty
 * string, an empty optional or false.
 */
#include "design/format/DateTextFormatting.h"

#include "tests/design/format/PinnedPlace.h"

using namespace kx::design;

namespace {

class DateTextFormattingTest : public kxtest::PinnedPlace {};

const QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(18, 30, 0));

// Renders a moment relative to now in the one layout the parser accepts, so cases can be written
// as offsets in seconds.
QString text(qint64 secondsFromNow)
{
    return now.addSecs(secondsFromNow).toString("yyyy-MM-dd HH:mm:ss");
}

} // namespace

TEST_F(DateTextFormattingTest, RendersReadableTextsAndEmptiesUnreadableOnes)
{
    struct Case {
        QString text;
        DateFormat format;
        const char *expected;
    };
    // Here the localized relative form is unpadded (5 h 7 min gives 5시간 7분). The last five cases
    // fail to parse and render empty: a date without time, month 13, a word, an empty text and an
    // ISO text with a T.
    const Case cases[] = {
        {text(26 * 3600), DateFormat::relativeDateTime, "1일"},
        {text(5 * 3600 + 7 * 60 + 30), DateFormat::relativeDateTime, "05:07"},
        {text(30), DateFormat::relativeDateTime, "00:00"},
        {text(-60), DateFormat::relativeDateTime, "00:00"},
        {text(5 * 3600 + 7 * 60 + 30), DateFormat::relativeDateTimeLocalized, "5시간 7분"},
        {text(3 * 86400 + 10), DateFormat::relativeDateTimeLocalized, "3일"},
        {text(-3 * 86400), DateFormat::relativeDay, "-3일"},
        {text(-3725), DateFormat::convertTime, "01:02:05"},
        {"2024-03-01 18:30:00", DateFormat::convertHyhpenDate, "2024-03-01"},
        {"2024-03-01 18:30:00", DateFormat::convertDotDate, "2024.03.01"},
        {"2024-03-01 18:30:00", DateFormat::convertDotFullDate, "2024.03.01 18:30:00"},
        {"2024-03-01 18:30:00", DateFormat::convertLocalDate, "2024년 03월 01일"},
        {"2024-03-01", DateFormat::convertHyhpenDate, ""},
        {"2024-13-01 18:30:00", DateFormat::relativeDateTime, ""},
        {"yesterday", DateFormat::convertLocalDate, ""},
        {"", DateFormat::relativeDay, ""},
        {"2024-03-01T18:30:00", DateFormat::convertTime, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateTextFormatting::dateFormat(c.text, c.format, now), QString::fromUtf8(c.expected))
            << "format " << int(c.format) << " of " << c.text.toStdString();
}

TEST_F(DateTextFormattingTest, TextsAreReadInTheUsersTimeZone)
{
    const auto date = DateTextFormatting::toDate("2024-03-01 18:30:00");
    ASSERT_TRUE(date);
    // Read as Seoul time, 18:30 is 09:30 UTC.
    EXPECT_EQ(date->toUTC(), QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC));
    EXPECT_FALSE(DateTextFormatting::toDate("01/03/2024 18:30"));
}

TEST_F(DateTextFormattingTest, UnpaddedElapsedTime)
{
    EXPECT_EQ(DateTextFormatting::convertTime(text(-3725), false, now), "1:2:5");
    EXPECT_EQ(DateTextFormatting::convertTime("garbage", false, now), "");
}

TEST_F(DateTextFormattingTest, DateTests)
{
    enum Test { passWeek, passNow, remainOneDay, remainThreeDays };
    struct Case {
        Test test;
        QString text;
        bool expected;
    };
    // passWeek holds from exactly 7 days ago, not at 6 days 23 h; passNow needs a moment strictly
    // before now; remainOneDay needs a future moment less than 24 h away, so exactly 24 h, 25 h,
    // an hour ago and the nonexistent 30 February all fail; isRemainDay with 3 accepts 2 days but
    // not 3 days and 1 second.
    const Case cases[] = {
        {passWeek, text(-7 * 86400), true},
        {passWeek, text(-(6 * 86400 + 23 * 3600)), false},
        {passWeek, "not a date", false},
        {passNow, text(-1), true},
        {passNow, text(0), false},
        {passNow, "", false},
        {remainOneDay, text(23 * 3600), true},
        {remainOneDay, text(25 * 3600), false},
        {remainOneDay, text(-3600), false},
        {remainOneDay, text(86400), false},
        {remainOneDay, "2024-02-30 10:00:00", false},
        {remainThreeDays, text(2 * 86400), true},
        {remainThreeDays, text(3 * 86400 + 1), false},
    };
    for (const Case &c : cases) {
        bool actual = false;
        switch (c.test) {
        case passWeek:
            actual = DateTextFormatting::isPassWeek(c.text, now);
            break;
        case passNow:
            actual = DateTextFormatting::isPassNow(c.text, now);
            break;
        case remainOneDay:
            actual = DateTextFormatting::isRemainOneDay(c.text, now);
            break;
        case remainThreeDays:
            actual = DateTextFormatting::isRemainDay(c.text, 3, now);
            break;
        }
        EXPECT_EQ(actual, c.expected) << "test " << int(c.test) << " of " << c.text.toStdString();
    }
}
