/*
 * Checks a strip of tab items 600 points wide: how the items share its width, which one takes the
 * selected look, and where the highlight bar sits. It also checks how the bar glides on a pick and
 * what the strip writes back through indexChanged. ShownStrip builds and shows the strip under a
 * Korean locale and records each written value. barUnder gives the rectangle the bar should fill
 * under an item, and the tests compare highlightRect against it.
 */
#include "design/tabbar/SlideTabBar.h"

#include "design/button/DesignButton.h"
#include "design/tabbar/SlideTabBarEntry.h"
#include "design/tabbar/TabBarItem.h"
#include "design/text/StyledText.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/QtPrinters.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLocale>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace kx::design;
using namespace std::chrono_literals;

namespace {

// From the checks below: items are spaced 10 apart, there is 20 padding on each side, and an empty
// strip is twice 6 tall.
const SlideTabBarData strip { 10, 20, 6, QColor(Qt::white), QColor(220, 220, 220), 2, QColor(0, 90, 200), 3 };
const TabBarItemData item { FontData("Pretendard-SemiBold", 16, 24, 0), QColor(20, 20, 20),
    FontData("Pretendard-Regular", 14, 22, 0), QColor(150, 150, 150), QColor(Qt::white), 8 };

/// A shown strip 600 points wide.
struct ShownStrip {
    ShownStrip(const QStringList &list, const QString &selected)
        : bar(list, strip, item, selected)
    {
        registerDesignFonts();
        // Titles are looked up under this locale, which the localisation test relies on.
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
        bar.resize(600, bar.sizeHint().height());
        bar.show();
        QCoreApplication::processEvents();
        // Connected only after showing, so only writes made by the test are recorded.
        QObject::connect(&bar, &SlideTabBar::indexChanged, [this](const QString &value) { written.append(value); });
    }

    SlideTabBarEntry *entry(int i) const { return bar.entries().at(i); }
    // The bar fills the bottom highlightHeight rows of the item's frame.
    QRectF barUnder(int i) const
    {
        const QRect frame = entry(i)->geometry();
        return QRectF(frame.left(), frame.bottom() + 1 - strip.highlightHeight, frame.width(), strip.highlightHeight);
    }

    SlideTabBar bar;
    QStringList written;
};

const QStringList tabs = { "Tab_Service", "Tab_Notice", "Tab_Setting" };

} // namespace

TEST(SlideTabBarTest, ItemsShareTheWidthAndOnlyTheSelectedOneIsHighlighted)
{
    ShownStrip s(tabs, "Tab_Notice");
    ASSERT_EQ(s.bar.entries().size(), 3);
    // 600 less 2 × 20 padding and 2 × 10 spacing leaves 540, so each item is 180 wide, within one
    // point.
    const int width = s.entry(0)->width();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(s.entry(i)->width(), width, 1);
        const bool selected = i == 1;
        StyledText *title = s.entry(i)->shownItem()->text();
        EXPECT_EQ(title->fontStyle(), selected ? item.enableFont : item.disableFont);
        EXPECT_EQ(title->foreground(), selected ? item.enableColor : item.disableColor);
    }
    // Row inside the paddings, items spaced apart.
    EXPECT_EQ(s.entry(0)->x(), 20);
    // Item 0 ends at 199, so item 1 starts at 210.
    EXPECT_EQ(s.entry(1)->x(), s.entry(0)->geometry().right() + 1 + 10);
    EXPECT_EQ(s.entry(2)->geometry().right(), 600 - 20 - 1);
    EXPECT_EQ(s.bar.highlightRect(), s.barUnder(1));

    const QImage image = grabImage(&s.bar);
    const int barY = int(s.barUnder(1).center().y());
    // The bar's colour shows under the selected item's centre only. The last row of the whole
    // strip is the rule's colour.
    EXPECT_TRUE(near(image.pixelColor(s.entry(1)->geometry().center().x(), barY), strip.highlightColor));
    EXPECT_FALSE(near(image.pixelColor(s.entry(0)->geometry().center().x(), barY), strip.highlightColor));
    EXPECT_TRUE(near(image.pixelColor(300, s.bar.height() - 1), strip.lineColor));
}

TEST(SlideTabBarTest, TitlesAreLocalisedOrShownAsTheirKeys)
{
    ShownStrip s({ "Tab_Setting", "No_Such_Key" }, "Tab_Setting");
    EXPECT_EQ(s.entry(0)->shownItem()->text()->text(), QString::fromUtf8("설정"));
    EXPECT_EQ(s.entry(1)->shownItem()->text()->text(), "No_Such_Key");
}

TEST(SlideTabBarTest, PickingAnItemGlidesTheBarWithEaseInOut)
{
    ShownStrip s(tabs, "Tab_Notice");
    const QRectF from = s.barUnder(1);
    // A real click goes through the button, unlike setIndex, and so writes the value.
    s.entry(2)->button()->click();
    const QRectF to = s.barUnder(2);
    EXPECT_EQ(s.written, QStringList { "Tab_Setting" });
    EXPECT_EQ(s.bar.index(), "Tab_Setting");
    EXPECT_EQ(s.entry(2)->shownItem()->text()->fontStyle(), item.enableFont);

    QVariantAnimation *slide = s.bar.highlightAnimation();
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->duration(), 250);
    struct Sample {
        int ms;
        double progress; // of an ease-in-out (quadratic) curve
    };
    // Quadratic ease-in-out: at 62 ms, t = 0.248 and progress = 2t² = 0.123008; at 188 ms, 1 − 2(1
    // − 0.752)² = 0.876992.
    for (const Sample sample :
        { Sample { 0, 0 }, Sample { 62, 0.123008 }, Sample { 125, 0.5 }, Sample { 188, 0.876992 } }) {
        slide->setCurrentTime(sample.ms);
        EXPECT_NEAR(s.bar.highlightRect()->x(), from.x() + (to.x() - from.x()) * sample.progress, 0.5) << sample.ms;
    }
    // Runs the event loop for up to two seconds until the slide stops.
    EXPECT_TRUE(kxtest::spinUntil([&] { return slide->state() != QAbstractAnimation::Running; }, 2s));
    // Where the item settled after taking the selected look.
    EXPECT_EQ(s.bar.highlightRect(), s.barUnder(2));
}

TEST(SlideTabBarTest, PickingTheSelectedItemWritesItAgainAndMovesNothing)
{
    ShownStrip s(tabs, "Tab_Notice");
    // Clicking the item already selected still writes it, but starts no slide.
    s.entry(1)->button()->click();
    EXPECT_EQ(s.written, QStringList { "Tab_Notice" });
    EXPECT_NE(s.bar.highlightAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(s.bar.highlightRect(), s.barUnder(1));
}

TEST(SlideTabBarTest, CallersChangeMovesTheBarAtOnce)
{
    ShownStrip s(tabs, "Tab_Notice");
    // A caller's change writes nothing back and places the bar without animating.
    s.bar.setIndex("Tab_Service");
    EXPECT_TRUE(s.written.isEmpty());
    EXPECT_NE(s.bar.highlightAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(s.bar.highlightRect(), s.barUnder(0));
}

TEST(SlideTabBarTest, PointerOverAnItemShowsItSelectedButLeavesTheBar)
{
    ShownStrip s(tabs, "Tab_Notice");
    // Hover gives the item the selected font and colour, while the bar stays under item 1.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(s.entry(0)->button(), &enter);
    EXPECT_EQ(s.entry(0)->shownItem()->text()->fontStyle(), item.enableFont);
    EXPECT_EQ(s.entry(0)->shownItem()->text()->foreground(), item.enableColor);
    EXPECT_EQ(s.bar.highlightRect(), s.barUnder(1));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(s.entry(0)->button(), &leave);
    EXPECT_EQ(s.entry(0)->shownItem()->text()->fontStyle(), item.disableFont);
}

TEST(SlideTabBarTest, UnlistedSelectionShowsNoBarUntilAnItemIsPicked)
{
    // The selection names no listed item, so there is no bar and no entry is selected.
    ShownStrip s(tabs, "Tab_Homepage");
    EXPECT_FALSE(s.bar.highlightRect());
    for (SlideTabBarEntry *entry : s.bar.entries())
        EXPECT_FALSE(entry->isSelected());
    s.entry(0)->button()->click();
    // The bar slides in from the item's leading edge.
    QVariantAnimation *slide = s.bar.highlightAnimation();
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    slide->setCurrentTime(0);
    // At time 0 the bar sits one full item width to the left of its target.
    EXPECT_EQ(*s.bar.highlightRect(), s.barUnder(0).translated(-s.barUnder(0).width(), 0));
    EXPECT_TRUE(kxtest::spinUntil([&] { return slide->state() != QAbstractAnimation::Running; }, 2s));
    EXPECT_EQ(s.bar.highlightRect(), s.barUnder(0));
}

TEST(SlideTabBarTest, EmptyListLeavesTheRuleAndThePadding)
{
    ShownStrip s({}, "Tab_Notice");
    EXPECT_TRUE(s.bar.entries().isEmpty());
    EXPECT_FALSE(s.bar.highlightRect());
    // With no items, the strip's height is only the two paddings of 6.
    EXPECT_EQ(s.bar.sizeHint().height(), 2 * 6);
    EXPECT_TRUE(near(grabImage(&s.bar).pixelColor(300, s.bar.height() - 1), strip.lineColor));
}
