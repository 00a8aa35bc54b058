// The notice row: the "New" badge by age, the one-line title, the date, and the row's look.
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "screens/notice/NoticeListItemView.h"
#include "screens/notice/NoticeListRows.h"
#include "screens/notice/NoticeTitleText.h"
#include "tests/design/support/DesignFonts.h"
#include "theme/token/Theme.h"

#include <QLayout>
#include <gtest/gtest.h>

using namespace kx;
using theme::Color;

namespace {

// A fixed "now", so each badge's age is measured against this moment and not the system clock.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0, 0));
constexpr int rowWidth = 440;

// Builds a notice whose fields are fixed except for the title and the registration date.
NoticeModel notice(const QString &title, const QString &registDate)
{
    return NoticeModel(7, title, QStringLiteral("admin"), 0, registDate);
}

// Sizes the row to the test width at its preferred height and activates its layout, so the
// children's positions are set before they are measured.
void layOut(QWidget &row)
{
    row.resize(rowWidth, row.sizeHint().height());
    if (row.layout())
        row.layout()->activate();
}

QRect in(const QWidget &row, const QWidget *part)
{
    return QRect(part->mapTo(&row, QPoint(0, 0)), part->size());
}

TEST(NoticeBadge, ShowsForNoticesYoungerThanSevenDays)
{
    registerDesignFonts();
    struct Case {
        const char *name;
        QString registDate;
        bool badge;
        QString date;
    };
    // 6 days 23 hours shows the badge, but exactly seven days does not. An unreadable date shows
    // the badge with an empty date text.
    const Case cases[] = {
        { "six days and 23 hours", "2026-03-03 13:00:00", true, "2026-03-03" },
        { "exactly seven days", "2026-03-03 12:00:00", false, "2026-03-03" },
        { "a month", "2026-02-10 12:00:00", false, "2026-02-10" },
        { "today", "2026-03-10 09:00:00", true, "2026-03-10" },
        { "unreadable date", "03/03/2026", true, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NoticeListItemView row(notice(QStringLiteral("점검"), c.registDate), false, NoticeListItemView::Style(), now);
        EXPECT_EQ(row.newBadge() != nullptr, c.badge);
        EXPECT_EQ(row.dateText()->text(), c.date);
        // With a badge, the title's document holds an object replacement character where the badge
        // sits inline; without one, it holds none.
        NoticeTitleText title(QStringLiteral("점검"), c.badge);
        EXPECT_EQ(title.document().toPlainText().contains(QChar::ObjectReplacementCharacter), c.badge);
    }
}

TEST(NoticeRow, LaysOutTitleBadgeAndDate)
{
    registerDesignFonts();
    NoticeListItemView row(
        notice(QStringLiteral("서비스 점검 안내"), "2026-03-09 10:00:00"), false, NoticeListItemView::Style(), now);
    layOut(row);
    EXPECT_EQ(row.height(), 94);
    EXPECT_EQ(in(row, row.titleText()).topLeft(), QPoint(20, 20));
    EXPECT_EQ(in(row, row.dateText()).topLeft(), QPoint(20, 52));
    ASSERT_TRUE(row.newBadge());
    const QRect badge = in(row, row.newBadge());
    EXPECT_EQ(badge.size(), QSize(16, 16));
    // The badge starts 8 px to the right of the title's last pixel.
    EXPECT_EQ(badge.left(), in(row, row.titleText()).right() + 1 + 8);
    const QImage image = row.grab().toImage();
    // Pixel (0, 47) lies on the row's left edge at mid-height: gray85 when not pressed and gray60
    // when pressed. The middle of the row stays white.
    EXPECT_EQ(image.pixelColor(0, 47), Color::gray85());
    EXPECT_EQ(image.pixelColor(rowWidth / 2, 10), QColor(Qt::white));

    NoticeListItemView pressed(
        notice(QStringLiteral("서비스 점검 안내"), "2026-03-09 10:00:00"), true, NoticeListItemView::Style(), now);
    layOut(pressed);
    EXPECT_EQ(pressed.grab().toImage().pixelColor(0, 47), Color::gray60());
}

TEST(NoticeRow, LongTitleIsCutToOneLineAndTheBadgeStays)
{
    registerDesignFonts();
    const QString title
        = QString(QStringLiteral("아주 긴 공지사항 제목 ")).repeated(10) + QStringLiteral("\n<b>끝</b>");
    NoticeListItemView row(notice(title, "2026-03-09 10:00:00"), false, NoticeListItemView::Style(), now);
    layOut(row);
    // The title is only cut once it is shown and knows its room.
    row.show(); // the title is cut to the room it gets on screen
    EXPECT_EQ(row.height(), 94);
    // A cut title ends in an ellipsis, and its newline is removed.
    EXPECT_TRUE(row.titleText()->text().endsWith(QChar(0x2026)));
    EXPECT_FALSE(row.titleText()->text().contains(QLatin1Char('\n')));
    ASSERT_TRUE(row.newBadge());
    // The badge stays inside the row's 20 px right margin.
    EXPECT_LE(in(row, row.newBadge()).right(), rowWidth - 21);
}

TEST(NoticeTitle, MarkupInTheTitleIsShownAsText)
{
    NoticeTitleText title(QStringLiteral("<b>점검</b> &amp; 안내"), false);
    // Markup and entities in the title stay as literal text.
    EXPECT_EQ(title.document().toPlainText(), QStringLiteral("<b>점검</b> &amp; 안내"));
}

TEST(NoticeRow, ATitleOfAnyLengthIsCutBeforeItIsNamed)
{
    // A title of 200,000 characters, with a leading U+202E.
    const QString title = QString(QChar(0x202E)) + QString(200000, QChar(0xD55C));
    const QList<PagedListRow> rows = NoticeListRows::make({ notice(title, "2026-03-09 10:00:00") });
    ASSERT_EQ(rows.size(), 1);
    // Compared, not printed: a failure would print the whole title.
    EXPECT_TRUE(rows[0].name == design::displayText(title)) << rows[0].name.size() << " characters";
}

} // namespace
