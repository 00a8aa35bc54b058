// The service rows: the texts of the second line by kind, payment, period and address, and
// the rows' layout and colours as drawn.
#include "screens/vpnlist/VPNListRows.h"

#include "design/localization/Localization.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "screens/vpnlist/VPNListEmptyItemView.h"
#include "screens/vpnlist/VPNListItemView.h"
#include "screens/vpnlist/VPNListRowText.h"
#include "tests/design/support/DesignFonts.h"
#include "theme/token/Theme.h"

#include <QImage>
#include <QLayout>
#include <gtest/gtest.h>

using namespace kx;
using design::Localization;
using theme::Color;
using theme::Font;

namespace {

// The fixed moment the period texts are measured from, so the expected day counts and hour:minute
// texts below do not depend on when the test runs.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0, 0));

// Builds a service that differs only by kind, payment type, end date, address and ended flag; its
// number and sub-ID stay fixed, so each row differs only in what its case names.
ServiceModel service(
    const QString &type, const QString &payType, const QString &endDate, const QString &ip, bool ended = false)
{
    return ServiceModel(1, QStringLiteral("S-100"), type, ip, endDate, payType, ServiceConnectType::disconnected, ended,
        QString(), false);
}

// Looks up a localized text by key, so the expectations follow the same catalogue the row code
// reads rather than fixed wording.
QString text(const char *key)
{
    return Localization::localized(QString::fromLatin1(key));
}

// One row of the second-line table: the service, whether it is the row of the VPN in use, and the
// product, period and address texts expected for it.
struct TextCase {
    const char *name;
    ServiceModel data;
    bool isCurrentVPN;
    QString product;
    QString period;
    QString publicIP;
};

TEST(VPNListRowText, SecondLineFollowsKindPaymentAndRow)
{
    const QString ip = QStringLiteral("203.0.113.9");
    // Traced from 12:00 on 10 March: an end at 13:00 on the 13th is three days and an hour away
    // and shows the day count; an end at 17:05 that day is 5 h 5 min away and shows 05:05; a past
    // end shows 00:00; an unreadable or ended one shows no period. Recurring payment replaces the
    // period, and the address shows as "-" for a dynamic service outside the current row or for an
    // empty address in it.
    const TextCase cases[] = {
        { "static one-off, days left", service("static", "normal", "2026-03-13 13:00:00", ip), false,
            text("Product_Static_VPN"), QStringLiteral("3일"), ip },
        { "hours and minutes on the last day", service("static", "normal", "2026-03-10 17:05:00", ip), false,
            text("Product_Static_VPN"), QStringLiteral("05:05"), ip },
        { "passed end date", service("static", "normal", "2026-03-01 00:00:00", ip), false, text("Product_Static_VPN"),
            QStringLiteral("00:00"), ip },
        { "unreadable end date", service("static", "normal", "13/03/2026", ip), false, text("Product_Static_VPN"),
            QString(), ip },
        { "ended one-off", service("static", "normal", "2026-03-13 13:00:00", ip, true), false,
            text("Product_Static_VPN"), QString(), ip },
        { "recurring payment", service("dynamic", "billing", "", ip), false, text("Product_Dynamic_VPN"),
            text("Recurring_Payment"), QStringLiteral("-") },
        { "dynamic address in the current row", service("dynamic", "billing", "", ip), true,
            text("Product_Dynamic_VPN"), text("Recurring_Payment"), ip },
        { "no kind, no payment type", service("", "", "", ip), false, QString(), text("Recurring_Payment"), ip },
        { "no address in the current row", service("static", "billing", "", ""), true, text("Product_Static_VPN"),
            text("Recurring_Payment"), QStringLiteral("-") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VPNListRowText::product(c.data), c.product);
        EXPECT_EQ(VPNListRowText::period(c.data, now), c.period);
        EXPECT_EQ(VPNListRowText::publicIP(c.data, c.isCurrentVPN), c.publicIP);
    }
}

class VPNListRowsTest : public ::testing::Test {
protected:
    static constexpr int rowWidth = 570; // the window's tab area less the list's sides
    void SetUp() override { registerDesignFonts(); }

    // Sizes the row to the row width at its own preferred height, polishes it and activates its
    // layout before grabbing, so each child's geometry is final and the image is the one the list
    // would draw.
    static QImage grab(QWidget &row)
    {
        row.resize(rowWidth, row.sizeHint().height());
        row.ensurePolished();
        if (row.layout())
            row.layout()->activate();
        return row.grab().toImage();
    }
    // A part's rectangle in the row's own coordinates, so positions are checked against the row
    // whatever widgets lie between them.
    static QRect in(const QWidget &row, const QWidget *part)
    {
        return QRect(part->mapTo(&row, QPoint(0, 0)), part->size());
    }
};

TEST_F(VPNListRowsTest, ActiveRowLaysOutTwoLinesDotAndArrow)
{
    VPNListItemView row(false, false, service("static", "normal", "2026-03-13 13:00:00", "203.0.113.9"));
    const QImage image = grab(row);
    // 20 above, the sub-ID line (26), 6 between, the second line (22), 20 below.
    EXPECT_EQ(row.height(), 94);
    const QRect dot = in(row, row.dot());
    EXPECT_EQ(dot.left(), 20);
    EXPECT_EQ(dot.size(), QSize(8, 8));
    // 36 is the left inset of 20, the 8-wide dot and an 8-pixel gap.
    EXPECT_EQ(in(row, row.subIDText()).left(), 36);
    EXPECT_EQ(in(row, row.subIDText()).top(), 20);
    EXPECT_EQ(dot.center().y(), in(row, row.subIDText()).center().y());
    // 52 is the top inset of 20, the 26-high sub-ID line and the 6-pixel gap.
    EXPECT_EQ(in(row, row.productText()).top(), 52);
    EXPECT_EQ(in(row, row.productText()).left(), 20);
    const QRect arrow = in(row, row.arrow());
    EXPECT_EQ(arrow.size(), QSize(14, 14));
    // QRect::right() is the last pixel column, so 549 leaves a 20-pixel inset on the right of the
    // 570-wide row.
    EXPECT_EQ(arrow.right(), rowWidth - 21);
    EXPECT_EQ(arrow.top(), 40); // centred in the 94-high row

    // The left edge at mid-height and the top edge at mid-width carry the outline colour, ten
    // pixels down is the white fill, and the dot's centre shows its colour for an ordinary row.
    EXPECT_EQ(image.pixelColor(0, 47), Color::gray85());
    EXPECT_EQ(image.pixelColor(rowWidth / 2, 0), Color::gray85());
    EXPECT_EQ(image.pixelColor(rowWidth / 2, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(dot.center()), Color::gray80());
}

TEST_F(VPNListRowsTest, CurrentAndPressedLooksChangeDotAndOutline)
{
    // Both flags on: the outline and the dot take other colours, and a dynamic service in the
    // current row shows its address instead of "-".
    VPNListItemView current(true, true, service("dynamic", "billing", "", "203.0.113.9"));
    const QImage image = grab(current);
    EXPECT_EQ(image.pixelColor(0, 47), Color::gray60());
    EXPECT_EQ(image.pixelColor(in(current, current.dot()).center()), Color::secondaryMain());
    EXPECT_EQ(current.publicIPText()->text(), QStringLiteral("203.0.113.9"));
}

TEST_F(VPNListRowsTest, RowWithoutKindStartsWithTheDivider)
{
    VPNListItemView row(false, false, service("", "billing", "", "203.0.113.9"));
    grab(row);
    EXPECT_EQ(row.productText(), nullptr);
    // The divider (1 wide) stands first, then the gap, then the payment text.
    EXPECT_EQ(in(row, row.periodText()).left(), 20 + 1 + 8);
}

TEST_F(VPNListRowsTest, EndedRowIsGreyWithoutArrow)
{
    // An ended service drawn by the empty-row view keeps the active row's height and first-line
    // geometry, while its texts and outline take grey tones.
    VPNListEmptyItemView row(service("static", "normal", "2026-03-13 13:00:00", "203.0.113.9", true));
    const QImage image = grab(row);
    EXPECT_EQ(row.height(), 94);
    EXPECT_EQ(in(row, row.dot()).left(), 20);
    EXPECT_EQ(in(row, row.subIDText()).left(), 36);
    EXPECT_EQ(in(row, row.noServiceText()).top(), 52);
    EXPECT_EQ(row.subIDText()->foreground(), Color::gray75());
    EXPECT_EQ(row.noServiceText()->foreground(), Color::gray80());
    EXPECT_EQ(row.noServiceText()->text(), text("No_Service"));
    EXPECT_EQ(image.pixelColor(0, 47), Color::gray90());
    EXPECT_EQ(image.pixelColor(rowWidth - 5, 47), Color::gray95());
}

TEST_F(VPNListRowsTest, ASubIDOfAnyLengthIsCutBeforeItIsShownOrNamed)
{
    ServiceModel data = service("static", "normal", "2026-03-13 13:00:00", "203.0.113.9");
    // A sub-ID of 200000 letters after one leading special character, so any path that shows or
    // lists it without shortening would show up here.
    data.subID = QString(QChar(0x202E)) + QString(200000, QLatin1Char('S'));
    const QString shown = design::displayText(data.subID);
    // The shortened text ends with the mark displayText puts at a cut; ASSERT stops the test if no
    // cut was made, since the comparisons below would then prove nothing.
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    // Compared, not printed: a failure would print the whole text.
    VPNListItemView row(false, false, data);
    EXPECT_TRUE(row.subIDText()->text() == shown) << row.subIDText()->text().size() << " characters";
    VPNListEmptyItemView ended(data);
    EXPECT_TRUE(ended.subIDText()->text() == shown) << ended.subIDText()->text().size() << " characters";
    // The same service goes into each of the three lists make takes; every row it returns must
    // carry the shortened text as its name.
    for (const PagedListRow &listed : VPNListRows::make({ data }, { data }, { data }))
        EXPECT_TRUE(listed.name == shown) << listed.name.size() << " characters";
}

} // namespace
