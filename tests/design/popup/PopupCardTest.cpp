/*
 * Tests the popup cards' layout, clicks and drawing: two-button cards that answer false and true,
 * one-button cards that call their action, title rows, paddings, dividers, header placement and
 * the drop shadow. Each case builds its parts from small factory lambdas, either fixed-size
 * coloured blocks or full-width labels, so positions can be worked out by hand. The card is laid
 * out at width 300 through layOut, and geometry is then checked after mapping it into card
 * coordinates with inCard. Where drawing matters, colours are read from a grabbed image. The
 * fixture registers the design fonts once per suite, so title rows are measured with the real
 * fonts.
 */
#include "design/popup/PopupCard.h"

#include "design/popup/HeaderPopup.h"
#include "design/text/StyledText.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/Pointer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// Its third value, 28, is the height the title test expects for a row set in this font.
const FontData semiBold18 { "Pretendard-SemiBold", 18, 28, -0.5 };
const FontData regular14 { "Pretendard-Regular", 14, 22, -0.5 };

// A fixed-size block, so geometry is easy to predict.
QWidget *block(int w, int h, QColor color, const QString &name = {})
{
    // The block is fixed in both directions so no layout can stretch it, and it fills its
    // background with the given colour so pixel checks can find it.
    auto *b = new QWidget;
    b->setFixedSize(w, h);
    b->setAutoFillBackground(true);
    QPalette p = b->palette();
    p.setColor(QPalette::Window, color);
    b->setPalette(p);
    b->setAccessibleName(name);
    return b;
}

// A label that takes the whole width, like the application's button boxes.
QWidget *wideLabel(int h, QColor color)
{
    // Starts from a fixed block, then lifts the width limits so only the height stays fixed. With
    // an Expanding horizontal policy, the layout gives it all the width between the paddings,
    // which the 240- and 260-wide rects in the padding test rely on.
    auto *b = block(10, h, color);
    b->setMinimumWidth(0);
    b->setMaximumWidth(QWIDGETSIZE_MAX);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

BasicTwoPopupData basicTwo(ButtonAlignment alignment)
{
    // There is no title and no font, so no title row is built. A transparent shadow keeps the
    // shadow out of any pixel check.
    return { .buttonSpacing = 10,
        .buttonAlignment = alignment,
        .backgroundColor = Qt::white,
        .horizontalPadding = 30,
        .verticalPadding = 6,
        .contentSpacing = 20,
        .cornerRadius = 0,
        .title = std::nullopt,
        .titleColor = Qt::transparent,
        .titlePadding = 0,
        .font = std::nullopt,
        .shadow = { .color = Qt::transparent } };
}

DivideTwoPopupData divideTwo(ButtonAlignment alignment, double dividerHeight)
{
    // buttonSpacing 8 is the gap the divide-two test measures on each side of the divider between
    // the buttons.
    return { .dividerColor = Qt::red,
        .dividerHeight = dividerHeight,
        .buttonSpacing = 8,
        .buttonAlignment = alignment,
        .backgroundColor = Qt::white,
        .horizontalPadding = 20,
        .verticalPadding = 16,
        .cornerRadius = 0,
        .title = std::nullopt,
        .titleColor = Qt::black,
        .titlePadding = 0,
        .font = std::nullopt,
        .shadow = {} };
}

// Lays a card out in a given width and shows it.
template <typename Card> void layOut(Card &card, int width)
{
    // Cards that report height-for-width get exactly that height, so the total-height checks see
    // the height the card itself computes rather than its size hint.
    card.resize(width, card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height());
    card.show();
    // Lets pending layout and show events run before any geometry is read.
    QApplication::processEvents();
}

QRect inCard(QWidget *w, QWidget *card)
{
    // mapTo adds the offsets of every layout level between the widget and the card.
    return QRect(w->mapTo(card, QPoint(0, 0)), w->size());
}

class PopupCardTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, before any card with a title row is built.
    static void SetUpTestSuite() { registerDesignFonts(); }
};

} // namespace

TEST_F(PopupCardTest, TwoButtonCardsAnswerFalseLeftAndTrueRight)
{
    for (const auto alignment : { ButtonAlignment::horizontal, ButtonAlignment::vertical }) {
        std::vector<bool> answers;
        // Every answer from every card lands in one list, in click order.
        const auto record = [&](bool v) { answers.push_back(v); };
        const auto content = [] { return block(100, 40, Qt::gray); };
        const auto left = [] { return block(60, 30, Qt::blue, "취소"); };
        const auto right = [] { return block(60, 30, Qt::green, "확인"); };
        BasicTwoPopup basic(basicTwo(alignment), content, left, right, record);
        DivideTwoPopup divide(divideTwo(alignment, 12), content, left, right, record);
        HeaderTwoPopup header(
            { .buttonSpacing = 10,
                .buttonAlignment = alignment,
                .backgroundColor = Qt::white,
                .headerAlignment = VerticalAlignment::top },
            [] { return block(50, 50, Qt::yellow); }, content, left, right, record);
        // Laying out the header popup as a whole also sizes its inner card, so the loop below does
        // not lay that card out again.
        layOut(header, 300);
        for (PopupCard *card : { static_cast<PopupCard *>(&basic), static_cast<PopupCard *>(&divide), header.card() }) {
            if (card != header.card())
                layOut(*card, 300);
            // Index 0 holds the button from the left builder and index 1 the one from the right
            // builder.
            auto *l = card->buttons().at(0);
            auto *r = card->buttons().at(1);
            if (alignment == ButtonAlignment::horizontal)
                EXPECT_LT(l->x(), r->x()) << "left button leads the row";
            else
                EXPECT_LT(l->y(), r->y()) << "left button on top";
            // Clicking left before right fixes each card's contribution to the list as false, then
            // true.
            kxtest::click(l);
            kxtest::click(r);
        }
        // The three cards are visited in a fixed order, each adding false then true, so the full
        // list is that pair three times for each alignment.
        EXPECT_EQ(answers, (std::vector<bool> { false, true, false, true, false, true })) << int(alignment);
    }
}

TEST_F(PopupCardTest, OneButtonCardsCallTheirAction)
{
    int clicks = 0;
    BasicOnePopup basic(
        { .backgroundColor = Qt::white }, [] { return block(50, 20, Qt::gray); },
        [] { return wideLabel(40, Qt::blue); }, [&] { ++clicks; });
    DivideOnePopup divide(
        { .dividerColor = Qt::red, .backgroundColor = Qt::white }, [] { return block(50, 20, Qt::gray); },
        [] { return wideLabel(40, Qt::blue); }, [&] { ++clicks; });
    for (PopupCard *card : { static_cast<PopupCard *>(&basic), static_cast<PopupCard *>(&divide) }) {
        layOut(*card, 300);
        // Each card's single button is clicked once, so two calls are expected in all.
        kxtest::click(card->buttons().at(0));
    }
    EXPECT_EQ(clicks, 2);
}

TEST_F(PopupCardTest, BuildersRunOnceInArgumentOrder)
{
    QStringList order;
    const auto builder = [&](const QString &name) {
        return [&order, name] {
            order << name;
            return block(10, 10, Qt::gray);
        };
    };
    // Each builder records its name when it runs. The expected list demands that each one ran
    // exactly once, in constructor argument order, with the header first.
    HeaderTwoPopup popup({}, builder("header"), builder("content"), builder("left"), builder("right"), [](bool) {});
    EXPECT_EQ(order, (QStringList { "header", "content", "left", "right" }));
}

TEST_F(PopupCardTest, ATitleRowNeedsBothTextAndFont)
{
    const struct {
        const char *name;
        std::optional<QString> title;
        std::optional<FontData> font;
        // A row is built whenever both optionals hold a value, even when the title string is
        // empty. If either one is missing, titleView stays null.
        bool row;
    } cases[] = {
        { "title and font", QString("알림"), semiBold18, true },
        { "empty title with a font", QString(), semiBold18, true },
        { "title without font", QString("알림"), std::nullopt, false },
        { "font without title", std::nullopt, semiBold18, false },
    };
    for (const auto &c : cases) {
        BasicOnePopupData data { .backgroundColor = Qt::white,
            .horizontalPadding = 30,
            .verticalPadding = 6,
            .contentSpacing = 20,
            .title = c.title,
            .titleColor = Qt::black,
            .titlePadding = 12,
            .font = c.font };
        BasicOnePopup card(
            data, [] { return block(100, 40, Qt::gray); }, [] { return wideLabel(50, Qt::blue); }, [] {});
        layOut(card, 300);
        EXPECT_EQ(card.titleView() != nullptr, c.row) << c.name;
        // An empty title's row is only the style's line padding.
        const int titleHeight = c.title && c.title->isEmpty() ? card.titleView()->height() : 28;
        if (c.title && c.title->isEmpty())
            EXPECT_LT(titleHeight, 28) << c.name;
        // With a title: 6 padding + 28 row + 12 titlePadding = 46. Without one, the content starts
        // at the padding, 6.
        const int expectedTop = 6 + (c.row ? titleHeight + 12 : 0);
        EXPECT_EQ(card.content()->y(), expectedTop) << c.name;
        // contentSpacing separates the content from the button, title or not.
        EXPECT_EQ(inCard(card.buttons()[0], &card).top(), expectedTop + 40 + 20) << c.name;
        // For the titled card: 46 + 40 content + 20 spacing + 50 button + 6 bottom padding = 162.
        EXPECT_EQ(card.height(), expectedTop + 40 + 20 + 50 + 6) << c.name;
    }
}

TEST_F(PopupCardTest, BasicCardsPadEverythingAndDivideCardsRunButtonsEdgeToEdge)
{
    BasicOnePopup basic(
        { .backgroundColor = Qt::white, .horizontalPadding = 30, .verticalPadding = 6, .contentSpacing = 20 },
        [] { return wideLabel(40, Qt::gray); }, [] { return wideLabel(50, Qt::blue); }, [] {});
    layOut(basic, 300);
    // 300 minus two paddings of 30 leaves 240 for the full-width content, which starts at the
    // vertical padding, 6.
    EXPECT_EQ(inCard(basic.content(), &basic), QRect(30, 6, 240, 40));
    // The top, 66, is 6 + 40 content + 20 contentSpacing.
    EXPECT_EQ(inCard(basic.buttons()[0], &basic), QRect(30, 66, 240, 50)) << "button inside the paddings";

    DivideOnePopup divide(
        { .dividerColor = Qt::red, .backgroundColor = Qt::white, .horizontalPadding = 20, .verticalPadding = 16 },
        [] { return wideLabel(40, Qt::gray); }, [] { return wideLabel(50, Qt::blue); }, [] {});
    layOut(divide, 300);
    // Only the content is padded here: 20 on each side leaves 260, and the top sits at the
    // padding, 16.
    EXPECT_EQ(inCard(divide.content(), &divide), QRect(20, 16, 260, 40));
    // 72 is 16 + 40 + 16: the content with the vertical padding above and below it.
    EXPECT_EQ(inCard(divide.dividers()[0], &divide), QRect(0, 72, 300, 1)) << "line across the card, no space above";
    EXPECT_EQ(inCard(divide.buttons()[0], &divide), QRect(0, 73, 300, 50)) << "button across the card";
    // 73 + 50 = 123, so nothing sits below the button.
    EXPECT_EQ(divide.height(), 123) << "the button touches the bottom edge";
    const QImage image = grabImage(&divide);
    // The first and last columns of row 72 show that the line is painted in the divider colour
    // across the full width.
    EXPECT_TRUE(near(image.pixelColor(0, 72), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(299, 72), Qt::red));
}

TEST_F(PopupCardTest, DivideTwoCardsPutABarOrALineBetweenTheButtons)
{
    const struct {
        const char *name;
        ButtonAlignment alignment;
        double dividerHeight;
        // Only the vertical case compares the whole divider size. The horizontal cases check its
        // width, its spacing and its paint.
        QSize divider;
    } cases[] = {
        { "row with a 12-point bar", ButtonAlignment::horizontal, 12, { 1, 30 } },
        { "row with an invisible bar keeps its width", ButtonAlignment::horizontal, 0, { 1, 30 } },
        { "column: a line whatever the height", ButtonAlignment::vertical, 12, { 300, 1 } },
    };
    for (const auto &c : cases) {
        DivideTwoPopup card(
            divideTwo(c.alignment, c.dividerHeight), [] { return block(100, 40, Qt::gray); },
            [] { return block(60, 30, Qt::blue); }, [] { return block(60, 30, Qt::green); }, [](bool) {});
        layOut(card, 300);
        // Two dividers are required; the one between the buttons is taken at index 1.
        ASSERT_EQ(card.dividers().size(), 2) << c.name;
        QWidget *between = card.dividers()[1];
        const QRect l = inCard(card.buttons()[0], &card);
        const QRect r = inCard(card.buttons()[1], &card);
        const QRect d = inCard(between, &card);
        if (c.alignment == ButtonAlignment::horizontal) {
            EXPECT_EQ(d.width(), 1) << c.name;
            // QRect::right is the last column, width − 1, so right() + 1 is the first column after
            // the left button. The gap must be exactly the buttonSpacing, 8.
            EXPECT_EQ(d.left() - (l.right() + 1), 8) << c.name << ": spacing before the bar";
            EXPECT_EQ(r.left() - (d.right() + 1), 8) << c.name << ": spacing after the bar";
            const QImage image = grabImage(&card);
            const QColor mid = image.pixelColor(d.left(), d.center().y());
            // A zero dividerHeight keeps the 1-point slot and its spacing but must paint no red at
            // its middle; a positive height must paint red there.
            EXPECT_EQ(near(mid, Qt::red), c.dividerHeight > 0) << c.name;
        } else {
            EXPECT_EQ(d.size(), c.divider) << c.name;
            EXPECT_EQ(d.top() - (l.bottom() + 1), 8) << c.name;
            EXPECT_EQ(r.top() - (d.bottom() + 1), 8) << c.name;
        }
    }
}

TEST_F(PopupCardTest, HeaderStandsOnStraddlesOrSitsInsideTheCard)
{
    const struct {
        const char *name;
        VerticalAlignment alignment;
        int headerHeight;
        double offset;
        // offset is how far the card is shifted relative to the header. top puts the whole
        // 60-point header above the card (−60), center puts half of it above (−30), and bottom,
        // baseline and a zero-height header leave the card at the popup's top.
        int cardTop;
    } cases[] = {
        { "top: on the card", VerticalAlignment::top, 60, -60, 60 },
        { "center: across the edge", VerticalAlignment::center, 60, -30, 30 },
        { "bottom: inside", VerticalAlignment::bottom, 60, 0, 0 },
        { "baseline: inside", VerticalAlignment::firstTextBaseline, 60, 0, 0 },
        { "zero height", VerticalAlignment::top, 0, 0, 0 },
    };
    for (const auto &c : cases) {
        HeaderOnePopupData data { .backgroundColor = Qt::white,
            .horizontalPadding = 30,
            .verticalPadding = 6,
            .contentSpacing = 20,
            .headerAlignment = c.alignment,
            .shadow = { .color = Qt::transparent } };
        HeaderOnePopup popup(
            data, [&] { return block(80, c.headerHeight, Qt::yellow); }, [] { return block(100, 40, Qt::gray); },
            [] { return wideLabel(50, Qt::blue); }, [] {});
        // The popup is laid out once at a provisional 400-point height, then resized to its own
        // height-for-width. Events are processed after each step, so offset and geometry are read
        // only after the layout settles.
        popup.resize(300, 400);
        popup.show();
        QApplication::processEvents();
        popup.resize(300, popup.heightForWidth(300));
        QApplication::processEvents();
        EXPECT_EQ(popup.offset(), c.offset) << c.name;
        EXPECT_EQ(popup.card()->y(), c.cardTop) << c.name;
        EXPECT_EQ(popup.header()->y(), 0) << c.name;
        // (300 − 80) / 2 = 110, which centres the 80-wide header over the 300-wide card.
        EXPECT_EQ(popup.header()->x(), (300 - 80) / 2) << c.name << ": centred on the card";
        const int cardHeight = 6 + 40 + 20 + 50 + 6;
        // The card is 6 + 40 + 20 + 50 + 6 = 122 high. The popup adds the card's top to the taller
        // of card and header, so the top case gives 60 + 122 = 182.
        EXPECT_EQ(popup.height(), c.cardTop + std::max(cardHeight, c.headerHeight)) << c.name;
        // Moving the popup keeps the offset.
        popup.move(popup.pos() + QPoint(40, 70));
        QApplication::processEvents();
        EXPECT_EQ(popup.offset(), c.offset) << c.name;
    }
}

TEST_F(PopupCardTest, AVisibleShadowFallsAroundTheCardAndHeaderTogether)
{
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette p = host.palette();
    p.setColor(QPalette::Window, Qt::white);
    host.setPalette(p);
    auto *layout = new QVBoxLayout(&host);
    // The 40-point margins leave white host background around the popup, for the shadow to fall on
    // and for the far-away check at (5, 5).
    layout->setContentsMargins(40, 40, 40, 40);
    HeaderOnePopupData data { .backgroundColor = QColor(0xEE, 0xEE, 0xFF),
        .horizontalPadding = 30,
        .verticalPadding = 6,
        .contentSpacing = 20,
        .headerAlignment = VerticalAlignment::top,
        .shadow = { .color = QColor(0, 0, 0, 160), .radius = 6, .x = 0, .y = 4 } };
    auto *popup = new HeaderOnePopup(
        data, [] { return block(60, 40, Qt::yellow); }, [] { return block(100, 40, Qt::gray); },
        [] { return wideLabel(50, Qt::blue); }, [] {});
    layout->addWidget(popup);
    host.resize(380, 300);
    host.show();
    QApplication::processEvents();
    // A second pass runs any events posted while the first pass was running, before the image is
    // grabbed.
    QApplication::processEvents();
    const QImage image = grabImage(&host);
    const QRect card(popup->card()->mapTo(&host, QPoint(0, 0)), popup->card()->size());
    const QRect header(popup->header()->mapTo(&host, QPoint(0, 0)), popup->header()->size());
    // A lightness under 250 means the pixel is darker than the white host, so the shadow reaches
    // four rows below the card.
    EXPECT_LT(image.pixelColor(card.center().x(), card.bottom() + 4).lightness(), 250) << "shadow below the card";
    EXPECT_LT(image.pixelColor(header.left() - 2, header.center().y()).lightness(), 250) << "shadow beside the header";
    // A point inside the card near its bottom must still show the card background, so the shadow
    // is not painted over the card.
    EXPECT_TRUE(near(image.pixelColor(card.left() + 5, card.bottom() - 3), data.backgroundColor))
        << "card drawn in place";
    EXPECT_TRUE(near(image.pixelColor(5, 5), Qt::white)) << "nothing far away";
}
