/*
 * Checks the layout, painting and text of the label widgets: box labels with an icon in a row or
 * stacked over the text, circle labels, icon and image labels, and the underline label. Each case
 * builds a label from a positional record and hands it to Host, which places it in a fixed-width
 * column and shows it so the layout sizes it. Child rectangles are then mapped into the label's
 * coordinates with in() and compared against sizes worked out from the record. The paint checks
 * grab the rendered widget and sample single pixels with near(). Fonts are registered once per
 * suite, before any case runs, because every expected height assumes one text line is 24 high.
 */
#include "design/divider/LineDivider.h"
#include "design/label/CircleView.h"
#include "design/label/FillBoxLabel.h"
#include "design/label/FillCircleLabel.h"
#include "design/label/IconLabel.h"
#include "design/label/IconView.h"
#include "design/label/ImageLabel.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/label/OutlineCircleLabel.h"
#include "design/label/UnderlineLabel.h"
#include "design/label/VerticalFillBoxLabel.h"
#include "design/label/VerticalOutlineBoxLabel.h"
#include "design/text/StyledText.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/QtPrinters.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace kx::design;

namespace {

// Shared text style; the expectations treat one line of it as 24 high, the same number as its
// third field.
const FontData font { "Pretendard-SemiBold", 16, 24, -0.5 };

// Returns a fully filled image to use as icon or picture content. Its default is black, so a
// tinted template can be told apart from its source.
QImage solid(int w, int h, QColor color = Qt::black)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Puts the label in a column of the given width, as a screen does, and lays it out.
struct Host {
    // Owns the column layout and, once the label is reparented, the label, so both go away with
    // the Host.
    QWidget window;
    explicit Host(QWidget *label, int width = 300)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch added below takes the spare height, so the label keeps its natural height
        // rather than filling the 400-high window.
        column->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
        column->addStretch();
        label->setParent(&window);
        // A label whose horizontal policy is Expanding loses the left flag, so it fills the
        // column. The box-label case relies on this when it expects a width of exactly 300. Other
        // labels keep their hinted width at the left.
        column->setAlignment(label,
            label->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding
                ? Qt::Alignment(Qt::AlignTop)
                : Qt::Alignment(Qt::AlignTop | Qt::AlignLeft));
        // Showing the window activates the layout, so child geometry is set by the time the caller
        // reads it. The 400 height leaves room for wrapped text.
        window.resize(width, 400);
        window.show();
    }
};

// Rectangle of a descendant in the label's own coordinates: its origin is mapped through the
// parent chain and paired with its current size.
QRectF in(QWidget *child, QWidget *label)
{
    return QRectF(child->mapTo(label, QPoint(0, 0)), child->size());
}

// Allowed gap in pixels for positions that may be rounded to whole widget coordinates.
constexpr double tolerance = 1.0;

} // namespace

class LabelTest : public testing::Test {
protected:
    // Runs once before the first case of the suite, so text is measured with the registered fonts.
    static void SetUpTestSuite() { registerDesignFonts(); }
};

// Each case builds an outline or fill box label and lays it out 300 wide. Icon and text must share
// the box's vertical centre and sit spacing apart on the chosen side. Together they must be
// centred horizontally, with at least the horizontal padding on each side.
TEST_F(LabelTest, BoxLabelsLayOutTheirRowFromTheRecord)
{
    // Field order matches the case rows: spacing, horizontal padding, vertical padding, border,
    // then the size the icon is drawn at.
    const struct {
        const char *name;
        bool outline;
        bool icon;
        IconAlignment alignment;
        double spacing, hPad, vPad, border, iconSize;
    } cases[] = {
        { "outline, icon left", true, true, IconAlignment::left, 8, 16, 12, 1, 20 },
        { "outline, icon right", true, true, IconAlignment::right, 6, 20, 10, 2, 18 },
        { "outline, no icon", true, false, IconAlignment::left, 8, 16, 12, 1, 20 },
        { "outline, icon taller than text", true, true, IconAlignment::left, 4, 10, 8, 0, 40 },
        { "fill, icon left", false, true, IconAlignment::left, 10, 24, 14, 0, 20 },
        { "fill, icon right", false, true, IconAlignment::right, 10, 24, 14, 0, 20 },
        { "fill, no icon", false, false, IconAlignment::right, 10, 24, 14, 0, 20 },
    };
    for (const auto &c : cases) {
        // The source icon is always 20 by 20 while iconSize varies from 18 to 40, so the drawn
        // size must come from the record, not from the image.
        std::optional<QImage> icon;
        if (c.icon)
            icon = solid(20, 20);
        BoxLabel *label;
        if (c.outline) {
            label = new OutlineBoxLabel({ "연결하기", Qt::white, font, icon, c.iconSize, Qt::white, c.alignment,
                Qt::blue, {}, Qt::gray, std::nullopt, c.border, c.spacing, c.hPad, c.vPad, 8 });
        } else {
            label = new FillBoxLabel({ "연결하기", Qt::white, font, icon, c.iconSize, Qt::white, c.alignment, c.spacing,
                c.hPad, c.vPad, Qt::blue, {}, 8 });
        }
        Host host(label, 300);
        const QRectF box = label->boxRect();
        // Box labels expand, so Host stretches them to the column's 300.
        EXPECT_EQ(label->width(), 300) << c.name << ": full width";
        // The box starts half a border in, so the stroke, centred on the box edge, still lands
        // inside the widget. A border of 2 puts the left edge at 1.
        EXPECT_NEAR(box.left(), c.border / 2, 1e-9) << c.name;
        ASSERT_TRUE(label->textView()) << c.name;
        EXPECT_EQ(label->iconView() != nullptr, c.icon) << c.name;
        const QRectF text = in(label->textView(), label);
        // Content height is the taller of the 24 text line and the icon. In the 40-icon case it is
        // 40, so the box is 40 + 2*8 = 56 high.
        const double contentHeight = std::max(24.0, c.icon ? c.iconSize : 0.0);
        // Exact, odd border widths included: half the border lies outside the box.
        EXPECT_EQ(box.height(), contentHeight + 2 * c.vPad) << c.name;
        // The widget adds the whole border, half above and half below the box. For the first case:
        // box 24 + 2*12 = 48, widget 49.
        EXPECT_EQ(label->height(), contentHeight + 2 * c.vPad + c.border) << c.name;
        EXPECT_NEAR(text.height(), 24, tolerance) << c.name;
        // Text is centred vertically in the box even when a taller icon sets the box height.
        EXPECT_NEAR(text.center().y(), box.center().y(), tolerance) << c.name;
        QRectF content = text;
        if (c.icon) {
            const QRectF iconRect = in(label->iconView(), label);
            // The drawn icon takes iconSize whatever the source image's size.
            EXPECT_EQ(iconRect.size(), QSizeF(c.iconSize, c.iconSize)) << c.name;
            EXPECT_NEAR(iconRect.center().y(), box.center().y(), tolerance) << c.name;
            // Spacing is the gap between the facing edges: icon right to text left when the icon
            // is on the left, text right to icon left otherwise.
            if (c.alignment == IconAlignment::left)
                EXPECT_NEAR(text.left() - iconRect.right(), c.spacing, tolerance) << c.name;
            else
                EXPECT_NEAR(iconRect.left() - text.right(), c.spacing, tolerance) << c.name;
            // Icon and text are centred as one group, so the check below uses their union.
            content = content.united(iconRect);
        }
        // The margins left and right of the group must match, so the row is centred as a whole
        // rather than the text alone.
        EXPECT_NEAR(content.left() - box.left(), box.right() - content.right(), tolerance) << c.name << ": centred";
        // At 300 wide the free space exceeds the padding, so this only guards that centring never
        // cuts into hPad.
        EXPECT_GE(content.left() - box.left(), c.hPad - tolerance) << c.name;
    }
}

// Builds each box label in a plain 200-wide column with no alignment flag, the way a screen does.
// The box must grow with the wrapped text rather than clip it.
TEST_F(LabelTest, BoxLabelsGrowWithWrappedTextInAPlainLayout)
{
    const QString text = "서비스 점검으로 인해 연결이 잠시 끊길 수 있습니다. 점검이 끝나면 다시 연결해 주세요.";
    for (bool outline : { true, false }) {
        BoxLabel *label;
        if (outline)
            label = new OutlineBoxLabel({ text, Qt::white, font, std::nullopt, 20, Qt::white, IconAlignment::left,
                Qt::blue, {}, Qt::gray, std::nullopt, 1, 8, 12, 10, 8 });
        else
            label = new FillBoxLabel({ text, Qt::white, font, std::nullopt, 20, Qt::white, IconAlignment::left, 8, 12,
                10, Qt::blue, {}, 8 });
        // A plain column, as a screen builds one: no alignment, nothing else in it.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(label);
        column->addStretch();
        window.resize(200, 400);
        window.show();
        // Lets any posted layout work run, so the wrapped height is settled before it is read.
        QCoreApplication::processEvents();
        StyledText *words = label->textView();
        const QList<QRectF> lines = words->lineRects();
        // At this width the sentence needs at least three lines; fewer means the text did not
        // wrap.
        ASSERT_GE(lines.size(), 3) << outline;
        // The text view must be exactly as tall as its wrapped lines need at its current width,
        // not the height of a single line.
        EXPECT_EQ(words->height(), words->heightForWidth(words->width())) << outline;
        // Box height is the text height plus the vertical padding of 10 at top and bottom.
        EXPECT_EQ(label->boxRect().height(), words->height() + 2 * 10) << outline;
        // Line rectangles are in text-view coordinates. Shifting them by the view's position moves
        // them into the label, where each must lie inside the box.
        for (const QRectF &line : lines)
            EXPECT_TRUE(label->boxRect().contains(line.translated(words->pos())))
                << outline << " line at " << line.top();
    }
}

// Vertical box labels put the icon above the text. The box hugs its content: widest part plus
// horizontal padding, stacked heights plus vertical padding.
TEST_F(LabelTest, VerticalBoxLabelsStackIconOverTextAtContentWidth)
{
    const struct {
        const char *name;
        bool outline;
        bool icon;
        // When false, no style is passed, and the cases expect no text view at all, even with
        // non-empty text.
        bool font;
        QString text;
        bool textShown;
    } cases[] = {
        { .name = "outline, both", .outline = true, .icon = true, .font = true, .text = "설정", .textShown = true },
        { .name = "fill, both", .outline = false, .icon = true, .font = true, .text = "설정", .textShown = true },
        { .name = "fill, empty text", .outline = false, .icon = true, .font = true, .text = "", .textShown = false },
        { .name = "fill, no font", .outline = false, .icon = true, .font = false, .text = "설정", .textShown = false },
        { .name = "fill, no icon", .outline = false, .icon = false, .font = true, .text = "설정", .textShown = true },
        { .name = "outline, neither", .outline = true, .icon = false, .font = false, .text = "", .textShown = false },
    };
    const double spacing = 6, hPad = 12, vPad = 10;
    for (const auto &c : cases) {
        std::optional<QImage> icon;
        if (c.icon)
            icon = solid(24, 24);
        std::optional<FontData> style;
        if (c.font)
            style = font;
        BoxLabel *label;
        const double border = c.outline ? 2 : 0;
        // The vertical records take vertical padding before horizontal, the reverse of the row
        // records. The expectations below pair vPad with height and hPad with width.
        if (c.outline)
            label = new VerticalOutlineBoxLabel({ c.text, Qt::black, style, icon, 24, Qt::black, Qt::white, {},
                Qt::gray, std::nullopt, border, spacing, vPad, hPad, 8 });
        else
            label = new VerticalFillBoxLabel(
                { c.text, Qt::black, style, icon, 24, Qt::black, Qt::white, {}, spacing, vPad, hPad, 8 });
        Host host(label);
        // A text view exists only with non-empty text and a font. An icon view exists only with an
        // icon.
        EXPECT_EQ(label->textView() != nullptr, c.textShown) << c.name;
        EXPECT_EQ(label->iconView() != nullptr, c.icon) << c.name;
        const QRectF box = label->boxRect();
        // Expected content size. The icon gives 24 by 24; the text widens it and adds its height,
        // plus spacing only when an icon sits above it. With both present and a 24-high text: 24 +
        // 6 + 24 = 54, so the box is 74.
        double contentWidth = 0, contentHeight = 0;
        if (label->iconView()) {
            contentWidth = 24;
            contentHeight = 24;
        }
        if (label->textView()) {
            const QRectF text = in(label->textView(), label);
            contentWidth = std::max(contentWidth, text.width());
            contentHeight += text.height() + (label->iconView() ? spacing : 0);
            EXPECT_NEAR(text.center().x(), box.center().x(), tolerance) << c.name;
            if (label->iconView())
                EXPECT_NEAR(text.top() - in(label->iconView(), label).bottom(), spacing, tolerance) << c.name;
        }
        // The icon sits directly under the top padding.
        if (label->iconView())
            EXPECT_NEAR(in(label->iconView(), label).top() - box.top(), vPad, tolerance) << c.name;
        // Width is compared with a tolerance because text width can be fractional. In the case
        // with neither part the content is 0, so the box is 24 by 20.
        EXPECT_NEAR(box.width(), contentWidth + 2 * hPad, tolerance) << c.name << ": as wide as its content";
        EXPECT_EQ(box.height(), contentHeight + 2 * vPad) << c.name;
    }
}

TEST_F(LabelTest, CircleLabelsPutTheCircleOnTheAlignedSide)
{
    // circle says whether a circle view is made, ring whether it draws a ring. A fill label with
    // no icon has no circle. An outline label with no icon still has one, but without a ring.
    const struct {
        const char *name;
        bool outline;
        bool icon;
        bool text;
        IconAlignment alignment;
        bool circle;
        bool ring;
    } cases[] = {
        { .name = "fill, circle left",
            .outline = false,
            .icon = true,
            .text = true,
            .alignment = IconAlignment::left,
            .circle = true,
            .ring = false },
        { .name = "fill, circle right",
            .outline = false,
            .icon = true,
            .text = true,
            .alignment = IconAlignment::right,
            .circle = true,
            .ring = false },
        { .name = "fill, no icon: no circle",
            .outline = false,
            .icon = false,
            .text = true,
            .alignment = IconAlignment::right,
            .circle = false,
            .ring = false },
        { .name = "fill, no text",
            .outline = false,
            .icon = true,
            .text = false,
            .alignment = IconAlignment::left,
            .circle = true,
            .ring = false },
        { .name = "outline, circle left with ring",
            .outline = true,
            .icon = true,
            .text = true,
            .alignment = IconAlignment::left,
            .circle = true,
            .ring = true },
        { .name = "outline, circle right with ring",
            .outline = true,
            .icon = true,
            .text = true,
            .alignment = IconAlignment::right,
            .circle = true,
            .ring = true },
        { .name = "outline, no icon: plain circle",
            .outline = true,
            .icon = false,
            .text = true,
            .alignment = IconAlignment::left,
            .circle = true,
            .ring = false },
    };
    const double size = 32, spacing = 8;
    for (const auto &c : cases) {
        std::optional<QImage> icon;
        if (c.icon)
            icon = solid(16, 16);
        std::optional<FontData> style;
        if (c.text)
            style = font;
        QWidget *label;
        CircleView *circle;
        StyledText *text;
        if (c.outline) {
            auto *l = new OutlineCircleLabel({ "상태", Qt::black, style, icon, Qt::white, 16, c.alignment, Qt::gray,
                std::nullopt, Qt::blue, std::nullopt, 2, size, spacing });
            label = l;
            circle = l->circleView();
            text = l->textView();
        } else {
            auto *l = new FillCircleLabel(
                { "상태", Qt::black, style, icon, Qt::white, 16, c.alignment, Qt::blue, std::nullopt, size, spacing });
            label = l;
            circle = l->circleView();
            text = l->textView();
        }
        Host host(label);
        // This is an ASSERT because the lines below dereference circle.
        ASSERT_EQ(circle != nullptr, c.circle) << c.name;
        EXPECT_EQ(text != nullptr, c.text) << c.name;
        // Without a circle there is nothing more to measure.
        if (!circle)
            continue;
        EXPECT_EQ(circle->hasRing(), c.ring) << c.name;
        EXPECT_EQ(circle->hasIcon(), c.icon) << c.name;
        // discRect is in the circle view's coordinates; adding the view's offset brings it into
        // the label's coordinates. It must measure size by size, 32 here.
        const QRectF disc = circle->discRect().translated(circle->mapTo(label, QPoint(0, 0)));
        EXPECT_EQ(disc.size(), QSizeF(size, size)) << c.name;
        // With no text there is no spacing or centring to check.
        if (!text)
            continue;
        const QRectF t = in(text, label);
        // Spacing is measured from the circle view's frame, while vertical centring below uses the
        // disc itself.
        const QRectF frame = in(circle, label);
        if (c.alignment == IconAlignment::left)
            EXPECT_NEAR(t.left() - frame.right(), spacing, tolerance) << c.name;
        else
            EXPECT_NEAR(frame.left() - t.right(), spacing, tolerance) << c.name;
        EXPECT_NEAR(t.center().y(), disc.center().y(), tolerance) << c.name;
    }
}

// Runs the six placements for both icon and image labels. The two cases with empty text still
// expect a text view and the stated spacing.
TEST_F(LabelTest, IconAndImageLabelsPlaceTheirPictureOnAnySide)
{
    const struct {
        IconLabelAlignment alignment;
        QString text;
    } cases[] = {
        { IconLabelAlignment::left, "공지사항" },
        { IconLabelAlignment::right, "공지사항" },
        { IconLabelAlignment::top, "공지사항" },
        { IconLabelAlignment::bottom, "공지사항" },
        { IconLabelAlignment::top, "" },
        { IconLabelAlignment::right, "" },
    };
    const double size = 20, spacing = 5;
    for (const bool image : { false, true }) {
        for (const auto &c : cases) {
            QWidget *label;
            IconView *picture;
            StyledText *text;
            if (image) {
                auto *l
                    = new ImageLabel({ c.text, Qt::black, font, solid(40, 20, Qt::red), c.alignment, size, spacing });
                label = l;
                picture = l->iconView();
                text = l->textView();
            } else {
                auto *l
                    = new IconLabel({ c.text, Qt::black, Qt::blue, font, solid(20, 20), c.alignment, size, spacing });
                label = l;
                picture = l->iconView();
                text = l->textView();
            }
            Host host(label);
            // The alignment is printed as its integer value, and empty-text cases are marked in
            // the failure message.
            const std::string name = std::string(image ? "image " : "icon ") + std::to_string(int(c.alignment))
                + (c.text.isEmpty() ? " empty" : "");
            // This is an ASSERT because both views are dereferenced below.
            ASSERT_TRUE(picture && text) << name << ": both are always present";
            // Only icon labels carry a tint; image labels have none.
            EXPECT_EQ(picture->tint().has_value(), !image) << name;
            const QRectF p = in(picture, label), t = in(text, label);
            // The picture view is size by size whatever the source's shape.
            EXPECT_EQ(p.size(), QSizeF(size, size)) << name;
            // Side placements centre the text vertically on the picture; top and bottom placements
            // centre it horizontally.
            switch (c.alignment) {
            case IconLabelAlignment::left:
                EXPECT_NEAR(t.left() - p.right(), spacing, tolerance) << name;
                EXPECT_NEAR(t.center().y(), p.center().y(), tolerance) << name;
                break;
            case IconLabelAlignment::right:
                EXPECT_NEAR(p.left() - t.right(), spacing, tolerance) << name;
                EXPECT_NEAR(t.center().y(), p.center().y(), tolerance) << name;
                break;
            case IconLabelAlignment::top:
                EXPECT_NEAR(t.top() - p.bottom(), spacing, tolerance) << name;
                EXPECT_NEAR(t.center().x(), p.center().x(), tolerance) << name;
                break;
            case IconLabelAlignment::bottom:
                EXPECT_NEAR(p.top() - t.bottom(), spacing, tolerance) << name;
                EXPECT_NEAR(t.center().x(), p.center().x(), tolerance) << name;
                break;
            }
        }
    }
}

TEST_F(LabelTest, UnderlineLabelKeepsItsTextOnOneLineOverAFullWidthLine)
{
    const QString longText = "서비스 이용약관 및 개인정보 처리방침에 동의합니다 (필수)";
    // The trailing 3 is the gap between the text's bottom and the line, as the last check shows.
    auto *label = new UnderlineLabel({ longText, Qt::darkGray, font, 3 });
    // This width is far narrower than the text.
    Host host(label, 80); // far narrower than the text
    const QRectF text = in(label->textView(), label);
    const QRectF line = in(label->line(), label);
    // The text stays on one line and overflows the 80-wide column rather than wrapping or being
    // cut.
    EXPECT_EQ(label->textView()->lineRects().size(), 1);
    EXPECT_GT(text.width(), 80);
    EXPECT_EQ(label->textView()->text(), longText);
    // The line follows the text's width, not the column's.
    EXPECT_NEAR(line.width(), text.width(), tolerance);
    EXPECT_EQ(line.height(), 1);
    EXPECT_NEAR(line.top() - text.bottom(), 3, tolerance);
}

// The text view must return the string exactly as given, underscore included. No layout is needed
// for this, so there is no Host.
TEST_F(LabelTest, LabelsDrawTheirTextUnchanged)
{
    OutlineBoxLabel label({ "Do_Connect", Qt::white, font, std::nullopt, 0, Qt::white, IconAlignment::left, Qt::blue,
        {}, Qt::gray, std::nullopt, 1, 0, 0, 0, 0 });
    EXPECT_EQ(label.textView()->text(), "Do_Connect");
}

TEST_F(LabelTest, BackgroundLayersAndBorderPaintInTheirOrder)
{
    // A two-stop gradient of one colour reads as that colour at any pixel, whatever its direction
    // or stops.
    const auto redGradient = LinearGradient::colors({ Qt::red, Qt::red });
    const auto greenGradient = LinearGradient::colors({ Qt::green, Qt::green });
    // inside is the colour expected within the box padding; edge, when set, is the colour expected
    // on the top border.
    const struct {
        const char *name;
        std::function<BoxLabel *()> make;
        QColor inside;
        std::optional<QColor> edge;
    } cases[] = {
        { "outline: opaque colour hides the gradient",
            [&] {
                return new OutlineBoxLabel({ "A", Qt::black, font, std::nullopt, 0, Qt::black, IconAlignment::left,
                    Qt::blue, redGradient, Qt::gray, std::nullopt, 4, 0, 30, 20, 6 });
            },
            Qt::blue, QColor(Qt::gray) },
        { "outline: transparent colour shows the gradient, gradient border wins",
            [&] {
                return new OutlineBoxLabel({ "A", Qt::black, font, std::nullopt, 0, Qt::black, IconAlignment::left,
                    Qt::transparent, redGradient, Qt::gray, greenGradient, 4, 0, 30, 20, 6 });
            },
            Qt::red, QColor(Qt::green) },
        { "fill: gradient in front of the colour",
            [&] {
                return new FillBoxLabel({ "A", Qt::black, font, std::nullopt, 0, Qt::black, IconAlignment::left, 0, 30,
                    20, Qt::blue, redGradient, 6 });
            },
            Qt::red, std::nullopt },
        { "vertical fill: colour in front of the gradient",
            [&] {
                return new VerticalFillBoxLabel(
                    { "A", Qt::black, font, std::nullopt, 0, Qt::black, Qt::blue, redGradient, 0, 20, 30, 6 });
            },
            Qt::blue, std::nullopt },
    };
    for (const auto &c : cases) {
        // Host takes ownership of the label, so each case frees it at the end of the iteration.
        BoxLabel *label = c.make();
        Host host(label, 200);
        const QImage image = grabImage(label);
        const QRectF box = label->boxRect();
        // The sample point is 8 in from the box's left edge, at mid height. With horizontal
        // padding of 30 it falls in empty padding, clear of the text "A".
        EXPECT_TRUE(near(image.pixelColor(int(box.left() + 8), int(box.center().y())), c.inside)) << c.name;
        if (c.edge) {
            // The border is centred on the box edge: its outer half lies outside the box.
            EXPECT_TRUE(near(image.pixelColor(int(box.center().x()), 0), *c.edge)) << c.name;
            // With a border of 4 the box top is at 2 and the stroke covers rows 0 to 3, so rows 0,
            // 1 and 3 all lie on it.
            EXPECT_TRUE(near(image.pixelColor(int(box.center().x()), 1), *c.edge)) << c.name;
            EXPECT_TRUE(near(image.pixelColor(int(box.center().x()), 3), *c.edge)) << c.name;
        }
        // The widget's top-left pixel falls outside the rounded box, so it must not resemble the
        // inside colour.
        EXPECT_FALSE(near(image.pixelColor(0, 0), c.inside, 30)) << c.name << ": the rounded corner is clipped";
    }
}

// An icon's source pixels are recoloured with the label's tint: black becomes magenta. An image
// label draws its source colours as they are.
TEST_F(LabelTest, IconsAreTintedTemplatesAndImagesKeepTheirColours)
{
    auto *iconLabel = new IconLabel(
        { "", Qt::black, Qt::magenta, font, solid(20, 20, Qt::black), IconLabelAlignment::left, 20, 0 });
    Host iconHost(iconLabel);
    QImage image = grabImage(iconLabel->iconView());
    EXPECT_TRUE(near(image.pixelColor(10, 10), Qt::magenta));

    auto *imageLabel = new ImageLabel({ "", Qt::black, font, solid(40, 20, Qt::red), IconLabelAlignment::left, 20, 0 });
    Host imageHost(imageLabel);
    image = grabImage(imageLabel->iconView());
    EXPECT_TRUE(near(image.pixelColor(10, 10), Qt::red)) << "untinted";
    // The 40 by 20 image fitted into the 20 square keeps its 2:1 shape, so it does not cover row
    // 2.
    EXPECT_FALSE(near(image.pixelColor(10, 2), Qt::red)) << "a 2:1 image fitted into the square leaves bands";
}

// With border 0, horizontal padding 10 and vertical padding 12 in a 140-wide column, the text must
// wrap. The box height is then lines * 24 + 24, for example 72 for two lines.
TEST_F(LabelTest, BoxLabelGrowsWhenItsTextWrapsInANarrowColumn)
{
    auto *label
        = new OutlineBoxLabel({ QStringLiteral("서비스 이용 기간이 만료되어 연결할 수 없습니다"), Qt::black, font,
            std::nullopt, 0, Qt::black, IconAlignment::left, Qt::white, {}, Qt::gray, std::nullopt, 0, 0, 10, 12, 8 });
    Host host(label, 140);
    const auto lines = label->textView()->lineRects();
    ASSERT_GE(lines.size(), 2);
    EXPECT_NEAR(label->boxRect().height(), lines.size() * 24 + 2 * 12, tolerance);
    // The text's right edge stays inside the right padding.
    EXPECT_LE(in(label->textView(), label).right(), label->boxRect().right() - 10 + tolerance);
}
