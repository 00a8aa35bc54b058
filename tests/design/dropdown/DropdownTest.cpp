/*
 * Tests the closed dropdown box and its open list. For the box it checks paddings, icon placement
 * and outline colours. For the list it checks row styles as the pointer enters, leaves and clicks
 * rows, selection set from outside, selections that name no row, empty lists, height limits with
 * scrolling, and the accessibility view of rows. Row looks come from listData. Hover is sent by
 * the kxtest pointer helpers rather than by the real cursor, which the fixture parks away from the
 * widgets.
 */
#include "design/dropdown/BoxDropdown.h"
#include "design/dropdown/BoxDropdownItem.h"
#include "design/dropdown/BoxDropdownList.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/Pointer.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

const FontData regular14 { "Pretendard-Regular", 14, 22, -0.5 };
const FontData semiBold14 { "Pretendard-SemiBold", 14, 22, -0.5 };

// Builds one row look with 12 horizontal and 8 vertical padding and square corners, so with a 22
// line height each row is 22 + 2 × 8 = 38 high.
BoxDropdownItemData rowStyle(const FontData &font, QColor text, QColor fill)
{
    return { .font = font,
        .textColor = text,
        .backgroundColor = fill,
        .horizontalPadding = 12,
        .verticalPadding = 8,
        .cornerRadius = 0 };
}

// The protocol list of the VPN detail screen.
BoxDropdownListData listData()
{
    return BoxDropdownListData::make(1, QColor(0xC8, 0xCC, 0xD2), Qt::white, 4, 0, 0, 0,
        rowStyle(regular14, Qt::gray, Qt::white), rowStyle(semiBold14, Qt::black, Qt::white),
        rowStyle(regular14, Qt::gray, QColor(0xF2, 0xF3, 0xF5)),
        rowStyle(semiBold14, Qt::black, QColor(0xF2, 0xF3, 0xF5)));
}

// An opaque, fully black 20 by 20 image, so the pixel at the icon's centre shows the tint colour
// alone.
QImage triangle()
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

class DropdownTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerDesignFonts();
        QCursor::setPos(5000, 5000); // keep the pointer off the widgets: hover is driven by the tests
    }
};

} // namespace

TEST_F(DropdownTest, ClosedBoxLaysOutTextAndIconInsideItsPaddings)
{
    const BoxDropDownData data { .font = regular14,
        .textColor = Qt::darkGray,
        .icon = triangle(),
        .iconSize = 20,
        .iconColor = Qt::darkGray,
        .spacing = 0,
        .verticalPadding = 7.5,
        .textHorizontalPadding = 12,
        .iconHorizontalPadding = 12,
        .outlineWidth = 1,
        .outlineColor = Qt::red,
        .cornerRadius = 0,
        .backgroundColor = Qt::white };
    BoxDropdown box("OpenVPN", data);
    box.resize(200, box.sizeHint().height());
    box.show();
    QApplication::processEvents();
    // 7.5 above and below a 22-point line.
    EXPECT_NEAR(box.height(), 37, 1);
    EXPECT_EQ(box.textRect().left(), 12);
    // iconRect().right() is the last column inside the icon, so adding 1 gives its outer edge,
    // which must sit 12 from the box's right edge.
    EXPECT_EQ(box.iconRect().right() + 1, box.width() - 12);
    EXPECT_EQ(box.iconRect().size(), QSize(20, 20));
    // With a 20-high icon, top + 10 is its centre, expected within half a pixel of the box's
    // midline.
    EXPECT_NEAR(box.iconRect().top() + 10, box.height() / 2.0, 0.5) << "icon centred";
    const QImage image = grabImage(&box);
    // Column 0 and the last column belong to the 1-wide outline, while (5, 5) lies inside it and
    // shows the white fill.
    EXPECT_TRUE(near(image.pixelColor(0, box.height() / 2), Qt::red)) << "outline on the left edge";
    EXPECT_TRUE(near(image.pixelColor(box.width() - 1, 5), Qt::red)) << "outline on the right edge";
    EXPECT_TRUE(near(image.pixelColor(5, 5), Qt::white)) << "fill inside";
    EXPECT_TRUE(near(image.pixelColor(box.iconRect().center()), Qt::darkGray)) << "tinted icon";
}

// The list starts with row 1 selected. Each step acts on rows and then checks all three styles, so
// a change to any row other than the one acted on would also be caught.
TEST_F(DropdownTest, RowStylesFollowThePointerAndTheClicks)
{
    const auto data = listData();
    std::vector<int> called;
    BoxDropdownList list(
        1, { "IKEv2", "OpenVPN", "Other" }, data, BoxDropdownList::unlimited, [&](int i) { called.push_back(i); });
    std::optional<int> written;
    QObject::connect(&list, &BoxDropdownList::indexSelectChanged, [&](std::optional<int> i) { written = i; });
    list.resize(200, list.sizeHint().height());
    list.show();
    QApplication::processEvents();
    using S = QList<BoxDropdownItemData>;
    EXPECT_EQ(list.styleList(), (S { data.enable, data.select, data.enable })) << "shown: the selected row marked";

    const struct {
        const char *step;
        std::function<void()> act;
        S styles;
    } steps[] = {
        { "enter row 0", [&] { kxtest::enter(list.row(0)); }, { data.hover, data.select, data.enable } },
        { "leave row 0", [&] { kxtest::leave(list.row(0)); }, { data.enable, data.select, data.enable } },
        { "enter the selected row", [&] { kxtest::enter(list.row(1)); },
            { data.enable, data.selectHover, data.enable } },
        { "leave it", [&] { kxtest::leave(list.row(1)); }, { data.enable, data.select, data.enable } },
        { "enter and click row 2 (select, not selectHover, under the pointer)",
            [&] {
                kxtest::enter(list.row(2));
                kxtest::click(list.row(2));
            },
            { data.enable, data.enable, data.select } },
        { "leave and enter it again",
            [&] {
                // Only after leaving and re-entering the newly selected row does it take
                // selectHover, the hovered look of a selected row.
                kxtest::leave(list.row(2));
                kxtest::enter(list.row(2));
            },
            { data.enable, data.enable, data.selectHover } },
    };
    for (const auto &s : steps) {
        s.act();
        EXPECT_EQ(list.styleList(), s.styles) << s.step;
    }
    // Of all the steps, only the click called back, once, with index 2; the indexSelectChanged
    // signal also carried 2.
    EXPECT_EQ(called, std::vector<int> { 2 }) << "one callback per click";
    EXPECT_EQ(written, 2);
    EXPECT_EQ(list.indexSelect(), 2);

    // Clicking the selected row again writes and calls back again.
    kxtest::click(list.row(2));
    EXPECT_EQ(called, (std::vector<int> { 2, 2 }));
}

// setIndexSelect changes the selection without restyling any row. Styles are applied when the list
// is shown, so hiding and showing it again gives row 1 the select look.
TEST_F(DropdownTest, OutsideSelectionChangesRestyleOnlyWhenShownAgain)
{
    const auto data = listData();
    BoxDropdownList list(0, { "a", "b" }, data);
    list.show();
    QApplication::processEvents();
    list.setIndexSelect(1);
    EXPECT_EQ(list.styleList()[1], data.enable) << "nothing restyles at once";
    list.hide();
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.styleList(), (QList<BoxDropdownItemData> { data.enable, data.select }));
}

// An index past the end, a negative index, or an index into an empty list is treated like no
// selection. Every row shows enable, and hovering row 0 gives plain hover, not selectHover.
TEST_F(DropdownTest, SelectionsThatNameNoRowCountAsNone)
{
    const auto data = listData();
    const struct {
        const char *name;
        std::optional<int> index;
        QStringList rows;
    } cases[] = {
        { "index past the end", 5, { "a", "b", "c" } },
        { "negative index", -1, { "a", "b" } },
        { "empty list with an index", 0, {} },
        { "no selection", std::nullopt, { "a", "b" } },
    };
    for (const auto &c : cases) {
        BoxDropdownList list(c.index, c.rows, data);
        list.show();
        QApplication::processEvents();
        EXPECT_EQ(list.styleList(), QList<BoxDropdownItemData>(c.rows.size(), data.enable)) << c.name;
        // Skipped for the empty list, which has no row 0 to enter.
        if (!c.rows.isEmpty()) {
            kxtest::enter(list.row(0));
            EXPECT_EQ(list.styleList()[0], data.hover) << c.name;
        }
    }
}

// With no rows, the list box is only its top and bottom padding, 6 + 6 = 12. row(0) returns null,
// so no row can be clicked and the callback never fires.
TEST_F(DropdownTest, AnEmptyListIsItsPaddingsAndCannotBeClicked)
{
    auto data = listData();
    data.verticalPadding = 6;
    bool called = false;
    BoxDropdownList list(std::nullopt, {}, data, BoxDropdownList::unlimited, [&](int) { called = true; });
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.listBox()->height(), 12);
    EXPECT_EQ(list.row(0), nullptr);
    EXPECT_FALSE(called);
}

// Given only enable and select, make fills hover with enable and selectHover with select, so
// pointer movement leaves rows looking unchanged.
TEST_F(DropdownTest, MissingHoverStylesMeanHoveringChangesNothing)
{
    const auto enable = rowStyle(regular14, Qt::gray, Qt::white);
    const auto select = rowStyle(semiBold14, Qt::black, Qt::white);
    const auto data = BoxDropdownListData::make(1, Qt::gray, Qt::white, 4, 0, 0, 0, enable, select);
    EXPECT_EQ(data.hover, enable);
    EXPECT_EQ(data.selectHover, select);
}

// Twelve 38-high rows need 456. A limit of 100 caps the box at 100 and gives the inner scroll area
// a scroll range. Unlimited gives the full 456 with no scroll range. In both cases the box stands
// at the top of the list.
TEST_F(DropdownTest, MaximumHeightBoundsTheBoxAndTheRowsScroll)
{
    const auto data = listData();
    QStringList rows;
    for (int i = 0; i < 12; ++i)
        rows << QString("row %1").arg(i);
    const int rowHeight = 22 + 2 * 8;
    // unlimited is not finite; std::isfinite is how the expected height and the scroll check pick
    // their case.
    for (const double maxHeight : { 100.0, BoxDropdownList::unlimited }) {
        BoxDropdownList list(std::nullopt, rows, data, maxHeight);
        list.resize(200, 400);
        list.show();
        QApplication::processEvents();
        const int expected = std::isfinite(maxHeight) ? 100 : 12 * rowHeight;
        EXPECT_EQ(list.listBox()->height(), expected) << maxHeight;
        EXPECT_EQ(list.listBox()->y(), 0) << "the box stands at the top";
        auto *scroll = list.listBox()->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, std::isfinite(maxHeight)) << maxHeight;
    }
}

// Each row appears to accessibility as a selectable list item named by its text. It is marked
// selected only when it is the selected row, and it offers a press action.
TEST_F(DropdownTest, RowsAreListItemsThatTheirPressActionPicks)
{
    QList<int> picked;
    BoxDropdownList list(
        1, { "IKEv2", "OpenVPN" }, listData(), BoxDropdownList::unlimited, [&](int index) { picked.append(index); });
    QList<std::optional<int>> told;
    QObject::connect(&list, &BoxDropdownList::indexSelectChanged, [&](std::optional<int> index) { told << index; });
    list.show();
    QApplication::processEvents();
    // Looked up on every call, so the checks after the press read each row's current state.
    auto row = [&](int i) { return QAccessible::queryAccessibleInterface(list.row(i)); };
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(row(i), nullptr);
        EXPECT_EQ(row(i)->text(QAccessible::Name), list.list()[i]);
        EXPECT_EQ(row(i)->role(), QAccessible::ListItem) << i;
        EXPECT_TRUE(row(i)->state().selectable) << i;
        EXPECT_EQ(bool(row(i)->state().selected), i == 1) << i;
        ASSERT_TRUE(row(i)->actionInterface()) << i;
        EXPECT_TRUE(row(i)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())) << i;
    }

    // Pressed through accessibility, a row is picked as a click picks it.
    row(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press picked row 0 just as a click would: one callback, one signal, and row 0 now
    // selected and styled select.
    EXPECT_EQ(picked, QList<int>({ 0 }));
    EXPECT_EQ(told, QList<std::optional<int>>({ 0 }));
    EXPECT_EQ(list.indexSelect(), 0);
    EXPECT_TRUE(row(0)->state().selected);
    EXPECT_FALSE(row(1)->state().selected);
    EXPECT_EQ(list.styleList()[0], listData().select);
}
