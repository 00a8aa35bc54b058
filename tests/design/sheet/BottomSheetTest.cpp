/*
 * Drives a bottom sheet of three rows laid over a 360 × 640 area through clicks, drags and caller
 * changes. It checks what the sheet writes back through isShowChanged and indexSelectChanged,
 * where its panel rests and slides, and how rows are styled and exposed to accessibility. The
 * Fixture builds, sizes and shows the sheet and records every value those two signals emit. settle
 * runs the event loop past the slide animation so the end state can be read. The last two tests
 * build a header sheet and single row items on their own.
 */
#include "design/sheet/BottomSheet.h"

#include "design/sheet/BasicBottomSheetItem.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/Pointer.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// The third value is the line height, 26, which rowHeight below builds on.
const FontData regular16 { "Pretendard-Regular", 16, 26, -0.5 };

// Rows differ only in text colour: the unselected style is gray and the selected one black, which
// is how the styling test tells them apart.
BasicBottomSheetItemData rowStyle(QColor text)
{
    return { .textColor = text,
        .font = regular16,
        .backgroundColor = Qt::white,
        .cornerRaius = 0,
        .verticalPadding = 12,
        .horizontalPadding = 20,
        .icon = std::nullopt,
        .iconColor = Qt::black,
        .iconAlignment = IconAlignment::right,
        .iconSize = 20,
        .spacing = 8 };
}

const BasicBottomSheetData sheetData { .dimmColor = QColor(0, 0, 0, 128),
    .backgroundColor = Qt::white,
    .cornerRadius = 16,
    .horizontalPadding = 0,
    .topPadding = 20,
    .bottomPadding = 30 };

// Each row is the 26-point line height plus 12 above and 12 below, so 50.
const int rowHeight = 26 + 2 * 12;

void settle()
{
    QEventLoop loop;
    // Waits the animation's length plus 80 ms of slack, so any slide has finished before the test
    // reads offsets and opacity.
    QTimer::singleShot(BottomSheet::animationMs + 80, &loop, &QEventLoop::quit);
    loop.exec();
}

/// A sheet over a 360 × 640 area, shown, with what it wrote recorded.
struct Fixture {
    // The factory builds one BasicBottomSheetItem per entry of the three-item list, with the style
    // picked for it.
    explicit Fixture(bool shown, std::optional<int> selected = std::nullopt)
        : sheet(shown, selected, { "OpenVPN", "IKEv2", "Other" }, sheetData, rowStyle(Qt::gray), rowStyle(Qt::black),
            [](const QString &text, const BottomSheetItemData &style) { return new BasicBottomSheetItem(text, style); })
    {
        // Connected before show, so anything the sheet emits while first shown or laid out would
        // also be recorded.
        QObject::connect(&sheet, &BottomSheet::isShowChanged, [this](bool v) { shows.push_back(v); });
        QObject::connect(
            &sheet, &BottomSheet::indexSelectChanged, [this](std::optional<int> i) { picks.push_back(i); });
        sheet.resize(360, 640);
        sheet.show();
        // Lets the show and layout events run so panel and row geometry are final before the first
        // check.
        QApplication::processEvents();
    }
    // Top padding 20, three rows of 50 and bottom padding 30 give 200.
    int panelHeight() const { return 20 + 3 * rowHeight + 30; }
    // With a 200-point panel the rest position is 640 − 200 = 440, flush with the bottom edge.
    int restingTop() const { return 640 - panelHeight(); }

    BasicBottomSheet sheet;
    std::vector<bool> shows;
    std::vector<std::optional<int>> picks;
};

class BottomSheetTest : public ::testing::Test {
protected:
    // Registers the faces once for the whole suite, so text measures come from the real face.
    static void SetUpTestSuite() { registerDesignFonts(); }
};

} // namespace

TEST_F(BottomSheetTest, ARowClickWritesItsIndexThenCloses)
{
    Fixture f(true, 0);
    // At rest the panel spans the full width from y 440 with height 200.
    EXPECT_EQ(f.sheet.panel()->geometry(), QRect(0, f.restingTop(), 360, f.panelHeight()));
    kxtest::click(f.sheet.row(2));
    EXPECT_EQ(f.picks, (std::vector<std::optional<int>> { 2 }));
    // The close is written at once on the click, before any animation runs.
    EXPECT_EQ(f.shows, std::vector<bool> { false });
    settle();
    // After the slide the offset equals the panel height, 200.
    EXPECT_EQ(f.sheet.panelOffset(), f.panelHeight()) << "hidden just below the bottom edge";
    EXPECT_EQ(f.sheet.dimOpacity(), 0);
    EXPECT_TRUE(f.sheet.testAttribute(Qt::WA_TransparentForMouseEvents)) << "a closed sheet lets clicks through";
}

TEST_F(BottomSheetTest, ADimClickClosesAndKeepsTheSelection)
{
    Fixture f(true, 1);
    // y 50 lies far above the panel's top at 440, so the click lands on the dim area.
    kxtest::click(&f.sheet, QPointF(180, 50));
    EXPECT_EQ(f.shows, std::vector<bool> { false });
    EXPECT_TRUE(f.picks.empty());
    // A dim close writes no pick and leaves the earlier selection of 1 in place.
    EXPECT_EQ(f.sheet.indexSelect(), 1);
    // A click on the panel's own background is not a dim click.
    Fixture g(true);
    // y 445 falls inside the panel's 20-point top padding, above the first row.
    kxtest::click(&g.sheet, QPointF(180, g.restingTop() + 5));
    EXPECT_TRUE(g.shows.empty());
}

TEST_F(BottomSheetTest, OnlyADragOfMoreThanOneHundredPointsDownCloses)
{
    // The close threshold is strictly more than 100 points down, so 100 stays open and 102 closes.
    const struct {
        const char *name;
        double dy;
        bool closes;
    } cases[] = {
        { "exactly 100 down stays open", 100, false },
        { "102 down closes", 102, true },
        { "upward stays open", -150, false },
        { "a short drag stays open", 40, false },
    };
    for (const auto &c : cases) {
        Fixture f(true);
        QWidget *target = f.sheet.row(1);
        // The start is held in screen coordinates because the row moves with the panel during the
        // drag.
        const QPointF start = target->mapToGlobal(QPointF(100, 10));
        const auto at = [&](double dy) { return start + QPointF(0, dy); };
        kxtest::mouseAtGlobal(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The first move goes half the distance, letting the test read the panel mid-drag.
        kxtest::mouseAtGlobal(target, QEvent::MouseMove, at(c.dy / 2), Qt::NoButton, Qt::LeftButton);
        // For 102 down, half is 51, so the panel top is 440 + 51 = 491. An upward drag is clamped
        // at 440.
        if (c.dy > 0)
            EXPECT_EQ(f.sheet.panel()->y(), f.restingTop() + int(c.dy / 2)) << c.name << ": the panel follows";
        else
            EXPECT_EQ(f.sheet.panel()->y(), f.restingTop()) << c.name << ": never above its rest";
        kxtest::mouseAtGlobal(target, QEvent::MouseMove, at(c.dy), Qt::NoButton, Qt::LeftButton);
        kxtest::mouseAtGlobal(target, QEvent::MouseButtonRelease, at(c.dy), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(f.shows, c.closes ? std::vector<bool> { false } : std::vector<bool> {}) << c.name;
        EXPECT_TRUE(f.picks.empty()) << c.name << ": a drag is not a row click";
        // Whether it closes or not, the drag offset returns to zero on release.
        EXPECT_EQ(f.sheet.dragOffset(), 0) << c.name;
        if (!c.closes)
            EXPECT_EQ(f.sheet.panel()->y(), f.restingTop()) << c.name << ": back at rest";
    }
}

TEST_F(BottomSheetTest, AHiddenSheetIsMeasuredWhenItsPanelFirstShows)
{
    Fixture f(false);
    // Before its panel has ever shown, a hidden sheet reports 500 for both its measure and its
    // offset.
    EXPECT_EQ(f.sheet.measuredHeight(), 500);
    EXPECT_EQ(f.sheet.panelOffset(), 500);
    f.sheet.setIsShow(true);
    // Showing measures the real panel, 200, at once, before the slide settles.
    EXPECT_EQ(f.sheet.measuredHeight(), f.panelHeight());
    settle();
    EXPECT_EQ(f.sheet.panelOffset(), 0);
    EXPECT_EQ(f.sheet.dimOpacity(), 1);
    EXPECT_TRUE(f.shows.empty()) << "the caller's own change is not written back";
    f.sheet.setIsShow(false);
    settle();
    EXPECT_EQ(f.sheet.panelOffset(), f.panelHeight());
}

TEST_F(BottomSheetTest, RowsGetTheSelectedStyleOnlyForARealSelection)
{
    // Covers an index in range, one past the three rows (7), and no selection.
    for (const std::optional<int> selected : { std::optional<int>(1), std::optional<int>(7), std::optional<int>() }) {
        Fixture f(true, selected);
        for (int i = 0; i < 3; ++i) {
            auto *item = f.sheet.row(i)->findChild<BasicBottomSheetItem *>();
            ASSERT_NE(item, nullptr);
            // An empty optional never compares equal to an int, so with no selection no row counts
            // as selected.
            const bool isSelected = selected == i;
            EXPECT_EQ(item->data().textColor, isSelected ? QColor(Qt::black) : QColor(Qt::gray));
            // Each row's accessible name is its list text, and its checked state mirrors the
            // selection.
            QAccessibleInterface *row = QAccessible::queryAccessibleInterface(f.sheet.row(i));
            EXPECT_EQ(row->text(QAccessible::Name), f.sheet.list()[i]);
            EXPECT_EQ(bool(row->state().checked), isSelected);
        }
    }
}

TEST_F(BottomSheetTest, HeaderSheetsPutTheHeaderAboveTheRows)
{
    HeaderBottomSheet sheet(
        true, std::nullopt, { "a" },
        { .backgroundColor = Qt::white, .topPadding = 10, .bottomPadding = 10, .headerPadding = 14 },
        rowStyle(Qt::gray), rowStyle(Qt::black),
        [] {
            auto *h = new QWidget;
            h->setFixedHeight(40);
            return h;
        },
        [](const QString &text, const BottomSheetItemData &style) { return new BasicBottomSheetItem(text, style); });
    sheet.resize(360, 640);
    sheet.show();
    QApplication::processEvents();
    // The header starts at the 10-point top padding.
    EXPECT_EQ(sheet.header()->y(), 10);
    // The row follows the 40-point header and the 14-point header padding: 10 + 40 + 14 = 64.
    EXPECT_EQ(sheet.row(0)->y(), 10 + 40 + 14);
    // The 64 points above the row, the 50-point row and the 10-point bottom padding give 124.
    EXPECT_EQ(sheet.panel()->height(), 10 + 40 + 14 + rowHeight + 10);
}

TEST_F(BottomSheetTest, RowIconsFollowTheirAlignmentAndOnlyWhenPresent)
{
    QImage icon(20, 20, QImage::Format_ARGB32);
    icon.fill(Qt::black);
    for (const auto alignment : { IconAlignment::left, IconAlignment::right }) {
        auto style = rowStyle(Qt::gray);
        style.iconAlignment = alignment;
        BasicBottomSheetItem none("text", style);
        // With no icon set, the item creates no icon view.
        EXPECT_EQ(none.iconView(), nullptr);
        style.icon = icon;
        BasicBottomSheetItem item("text", style);
        item.resize(300, item.sizeHint().height());
        item.show();
        QApplication::processEvents();
        ASSERT_NE(item.iconView(), nullptr);
        // The left icon sits at the 20-point horizontal padding. The right icon ends 20 points
        // before the 300-point width, at 280.
        if (alignment == IconAlignment::left)
            EXPECT_EQ(item.iconView()->x(), 20);
        else
            EXPECT_EQ(item.iconView()->geometry().right() + 1, 300 - 20);
    }
}
