/*
 * Grabs single gallery pages and checks their pixels and child geometry against the sample
 * records. Grabbed adds only the pages with a matching title to a host widget, shows it, lets
 * layout settle and renders it to an image. Each test then looks up named children, maps their
 * rectangles into host coordinates and samples colours with a tolerance. Expected sizes are worked
 * out from the sample paddings, line heights and icon sizes.
 */
#include "design/dropdown/BoxDropdownList.h"
#include "design/input/TextFields.h"
#include "design/popup/HeaderPopup.h"
#include "design/popup/PopupCard.h"
#include "design/sheet/BottomSheet.h"
#include "design/text/StyledText.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/InputsOverlaysSamples.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace kx;
using namespace kx::gallery;

namespace {

// Page background. The shadow checks compare lightness against it.
const QColor page(0xE4, 0xE6, 0xEA);

/// One gallery page, laid out 360 wide on a light page and grabbed.
struct Grabbed {
    explicit Grabbed(const char *title)
    {
        // Fonts are registered before any page is built, so text is measured with them.
        registerDesignFonts();
        // Moves the cursor far off the window, so no hover look appears in the grab.
        QCursor::setPos(5000, 5000);
        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        QPalette p = host->palette();
        p.setColor(QPalette::Window, page);
        host->setPalette(p);
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(40, 60, 40, 40);
        // Every page whose title matches is added. With no match the host stays empty, and each
        // find reports a failure.
        for (const auto &entry : galleryPages())
            if (entry.title == QString::fromUtf8(title))
                layout->addWidget(entry.build());
        // 440 wide minus the 40 and 40 side margins leaves the 360 content width the drop-down
        // test expects.
        host->setFixedWidth(440);
        host->show();
        // Events are run before and after adjustSize, so the layout and the resized children
        // settle before the grab.
        QApplication::processEvents();
        host->adjustSize();
        QApplication::processEvents();
        QApplication::processEvents();
        image = grabImage(host.get());
    }

    template <typename T = QWidget> T *find(const char *name) const
    {
        // EXPECT_NE records a failure without stopping the test, and the null pointer is still
        // returned.
        auto *w = host->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The child's rectangle in host coordinates, the same frame as the grabbed image.
    QRect rectOf(const QWidget *w) const { return QRect(w->mapTo(host.get(), QPoint(0, 0)), w->size()); }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    QColor at(QPoint p) const { return image.pixelColor(p); }
    // Whether any pixel of the region is near the colour.
    bool has(const QRect &region, QColor colour, int tolerance = 12) const
    {
        // Inclusive bounds, as QRect's right and bottom are. The scan stops at the first match and
        // returns false for an empty region.
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (near(image.pixelColor(x, y), colour, tolerance))
                    return true;
        return false;
    }

    std::unique_ptr<QWidget> host;
    QImage image;
};

} // namespace

TEST(OverlaysGalleryTest, DropdownBoxAndListDrawTheirBoxesAndRows)
{
    Grabbed g("Drop-downs");
    const QRect box = g.rectOf(g.find("dropdown"));
    EXPECT_EQ(box.height(), 37) << "7.5 + 22 + 7.5";
    EXPECT_EQ(box.width(), 360);
    EXPECT_TRUE(near(g.at(box.left(), box.center().y()), samples::gray80)) << "outline";
    EXPECT_TRUE(near(g.at(box.right(), box.center().y()), samples::gray80)) << "outline";
    EXPECT_TRUE(near(g.at(box.left() + 4, box.top() + 4), Qt::white)) << "fill";
    // right() - 12 - 19 starts a 20-wide square whose last column is 12 pixels in from the
    // outline, the icon's padding.
    EXPECT_TRUE(g.has(QRect(box.right() - 12 - 19, box.top() + 8, 20, 20), samples::gray60)) << "icon 12 from the edge";
    // Columns right-11 to right-2 are the trailing padding between the icon and the outline.
    EXPECT_FALSE(g.has(QRect(box.right() - 11, box.top() + 2, 10, box.height() - 4), samples::gray60))
        << "nothing in the icon's trailing padding";

    auto *list = g.find<design::BoxDropdownList>("dropdownList");
    const QRect listBox = g.rectOf(list->listBox());
    EXPECT_EQ(listBox.height(), 120) << "five 38-point rows cut at the maximum height";
    EXPECT_TRUE(near(g.at(listBox.left(), listBox.top() + 60), samples::gray80));
    const QRect selected = g.rectOf(list->row(1));
    EXPECT_EQ(selected.left(), listBox.left() + 4) << "rows inside the list's horizontal padding";
    EXPECT_EQ(selected.height(), 38);
    EXPECT_TRUE(g.has(selected.adjusted(12, 8, -12, -8), samples::gray60)) << "selected row text";
}

TEST(OverlaysGalleryTest, PopupCardsDrawCardDividersButtonsAndShadow)
{
    Grabbed g("Popup cards");
    auto *basic = g.find<design::PopupCard>("basicTwo");
    const QRect card = g.rectOf(basic);
    EXPECT_EQ(card.width(), 320);
    EXPECT_FALSE(near(g.at(card.topLeft()), Qt::white)) << "rounded corner (radius 8) leaves the corner pixel";
    EXPECT_TRUE(near(g.at(card.left() + 8, card.top() + 8), Qt::white));
    // Three pixels below the card must be more than 3 darker in lightness than the page.
    EXPECT_LT(g.at(card.center().x(), card.bottom() + 3).lightness(), page.lightness() - 3) << "shadow below";
    const QRect left = g.rectOf(basic->buttons()[0]);
    const QRect right = g.rectOf(basic->buttons()[1]);
    EXPECT_EQ(left.top(), right.top());
    // right.left - left.right - 1 counts the pixels strictly between the two buttons.
    EXPECT_EQ(right.left() - left.right() - 1, 10) << "button spacing";
    EXPECT_EQ(left.left(), card.left() + 30) << "inside the horizontal padding";
    EXPECT_EQ(right.right(), card.right() - 30);
    EXPECT_EQ(card.bottom() - left.bottom(), 20) << "vertical padding below the buttons";
    EXPECT_TRUE(g.has(left.adjusted(2, 2, -2, -2), samples::gray95));
    EXPECT_TRUE(g.has(right.adjusted(2, 2, -2, -2), samples::primary));

    auto *divide = g.find<design::PopupCard>("divideTwo");
    const QRect dcard = g.rectOf(divide);
    const QRect line = g.rectOf(divide->dividers()[0]);
    const QRect bar = g.rectOf(divide->dividers()[1]);
    EXPECT_EQ(line.left(), dcard.left());
    EXPECT_EQ(line.right(), dcard.right());
    EXPECT_TRUE(near(g.at(dcard.left(), line.top()), samples::gray80)) << "line reaches the card's edge";
    EXPECT_EQ(bar.width(), 1);
    EXPECT_TRUE(near(g.at(bar.left(), bar.center().y()), samples::gray80)) << "bar between the buttons";
    EXPECT_EQ(g.rectOf(divide->buttons()[0]).bottom(), dcard.bottom()) << "buttons touch the bottom edge";

    auto *header = g.find<design::HeaderPopup>("headerTwo");
    const QRect hcard = g.rectOf(header->card());
    const QRect badge = g.rectOf(header->header());
    EXPECT_EQ(badge.bottom() + 1, hcard.top()) << "the header stands on the card";
    EXPECT_EQ(badge.center().x(), hcard.center().x());
    EXPECT_LT(g.at(badge.left() - 3, badge.center().y()).lightness(), page.lightness() - 3)
        << "header casts the shadow too";
    EXPECT_LT(g.at(hcard.left() - 3, hcard.center().y()).lightness(), page.lightness() - 3) << "and so does the card";
    // A field and a drop-down inside the shadowed card are drawn in place.
    const QRect field = g.rectOf(g.find<design::TextFieldBase>("cardField"));
    // boxRect is in field coordinates, so only its top offset is applied. fieldBox keeps the
    // field's left, right and bottom.
    const QRect fieldBox = field.adjusted(0, g.find<design::TextFieldBase>("cardField")->boxRect().top(), 0, 0);
    EXPECT_TRUE(hcard.contains(field)) << "inside the card";
    EXPECT_EQ(field.left(), hcard.left() + 30);
    EXPECT_TRUE(near(g.at(fieldBox.left(), fieldBox.top() + 24), samples::gray80)) << "field outline";
    // A 24-wide square ending 12 inside the box. The tolerance of 100 accepts the icon's
    // antialiased stroke pixels.
    EXPECT_TRUE(g.has(QRect(fieldBox.right() - 12 - 23, fieldBox.top() + 12, 24, 24), Qt::black, 100)) << "eye icon";
    EXPECT_FALSE(g.has(QRect(fieldBox.right() - 10, fieldBox.top() + 12, 9, 24), Qt::black, 100))
        << "nothing in the icon padding";
    const QRect dropdown = g.rectOf(g.find("cardDropdown"));
    EXPECT_TRUE(hcard.contains(dropdown));
    EXPECT_TRUE(near(g.at(dropdown.left(), dropdown.center().y()), samples::gray80));
}

TEST(OverlaysGalleryTest, FieldsDrawTheirBoxesAtTheirHeights)
{
    Grabbed g("Text and password fields");
    // Expected box heights are padding + 22 line + padding. The multiline field uses its fixed 80
    // plus padding.
    const struct {
        const char *name;
        int box;
        QColor edge;
        bool underline;
    } cases[] = {
        { "idField", 48, samples::gray80, false },
        { "passwordField", 48, samples::gray80, false },
        { "titleField", 42, samples::primary, false },
        { "underlineField", 46, samples::primary, true },
        { "multilineField", 100, samples::gray80, false },
    };
    for (const auto &c : cases) {
        auto *field = g.find<design::TextFieldBase>(c.name);
        // boxRect is moved from field to host coordinates before sampling.
        const QRect box = field->boxRect().translated(g.rectOf(field).topLeft());
        EXPECT_EQ(box.height(), c.box) << c.name;
        if (c.underline) {
            EXPECT_TRUE(near(g.at(box.center().x(), box.bottom()), c.edge)) << c.name << ": underline";
            // Two adjacent bottom rows both in the underline colour confirm the 2-point thickness.
            EXPECT_TRUE(near(g.at(box.center().x(), box.bottom() - 1), c.edge)) << c.name << ": 2 points thick";
            EXPECT_TRUE(near(g.at(box.left() + 2, box.bottom() - 3), samples::gray95)) << c.name << ": fill";
        } else {
            EXPECT_TRUE(near(g.at(box.left(), box.center().y()), c.edge)) << c.name << ": outline";
            EXPECT_TRUE(near(g.at(box.right(), box.center().y()), c.edge)) << c.name << ": outline";
        }
    }
    auto *id = g.find<design::TextFieldBase>("idField");
    ASSERT_NE(id->descriptionView(), nullptr);
    EXPECT_TRUE(g.has(g.rectOf(id->descriptionView()), samples::alert, 40)) << "description in its colour";
    EXPECT_TRUE(g.has(g.rectOf(id->placeholderView()), samples::gray80, 40)) << "placeholder of the empty field";
}

TEST(OverlaysGalleryTest, BottomSheetDimsAboveAndShowsItsPanelAtTheBottom)
{
    Grabbed g("Bottom sheet");
    auto *sheet = g.find<design::BottomSheet>("sheet");
    const QRect area = g.rectOf(sheet);
    const QRect panel = g.rectOf(sheet->panel());
    EXPECT_EQ(panel.bottom(), area.bottom());
    // 16 top padding + two 46-point rows (12 + 22 + 12) + 24 bottom padding = 140.
    EXPECT_EQ(panel.height(), 16 + 2 * 46 + 24);
    // A point 10 pixels inside the area's top-left corner, above the panel, must be dark enough to
    // show the dim layer.
    EXPECT_LT(g.at(area.left() + 10, area.top() + 10).lightness(), 200) << "dim layer";
    EXPECT_FALSE(near(g.at(panel.left(), panel.top()), Qt::white)) << "rounded top corner";
    EXPECT_TRUE(near(g.at(panel.left() + 2, panel.bottom() - 2), Qt::white)) << "square bottom corner";
    const QRect selected = g.rectOf(sheet->row(0));
    EXPECT_TRUE(near(g.at(selected.left() + 4, selected.top() + 4), samples::gray95)) << "selected row style";
    // A 20-wide square ending at the row's 20-point right padding. The tolerance of 60 accepts the
    // antialiased check.
    EXPECT_TRUE(g.has(QRect(selected.right() - 20 - 19, selected.top() + 13, 20, 20), samples::primary, 60))
        << "check icon at the trailing end";
}
