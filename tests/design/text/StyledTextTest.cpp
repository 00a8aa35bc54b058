/*
 * Checks text laid out with a FontData style: every line is exactly the style's line height, and
 * the gap between the face's natural height and that line height is split into spacing and
 * padding. FontStyleMetrics::of gives those values, and the tests compare them with the line
 * rectangles StyledText reports, its size hints and what it paints. The same style applied to a
 * QLineEdit becomes its font and text margins. Faces are registered once per suite, so a face not
 * among them falls back to its point size as natural height.
 */
#include "design/text/FontStyleMetrics.h"
#include "design/text/StyledText.h"
#include "design/text/ViewModifiers.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/QtPrinters.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kx::design;

class StyledTextTest : public testing::Test {
protected:
    static void SetUpTestSuite() { registerDesignFonts(); }
};

TEST_F(StyledTextTest, EveryLineTakesExactlyTheLineHeight)
{
    const struct {
        const char *name;
        FontData style;
        QString text;
        int lines;
    } cases[] = {
        {"one line", {"Pretendard-Regular", 14, 22, -0.5}, "연결하기 Connect", 1},
        {"three lines", {"Pretendard-Regular", 14, 22, -0.5}, "첫째 줄\n둘째 줄\n셋째 줄", 3},
        {"bold, tall", {"Pretendard-Bold", 20, 32, -0.5}, "A\nB", 2},
        {"line height below natural", {"Pretendard-Medium", 16, 12, 0}, "A\nB\nC\nD", 4},
        {"face that cannot be made", {"SUIT-Bold", 14, 22, -0.5}, "one\ntwo", 2},
    };
    for (const auto &c : cases) {
        StyledText text(c.text, c.style);
        text.setWordWrap(false);
        text.resize(text.sizeHint());
        // Height is lines × line height, truncated to int; two lines of 22 give 44.
        EXPECT_EQ(text.sizeHint().height(), int(c.lines * c.style.lineHeight)) << c.name;
        const QList<QRectF> lines = text.lineRects();
        ASSERT_EQ(lines.size(), c.lines) << c.name;
        const FontStyleMetrics metrics = FontStyleMetrics::of(c.style);
        // The first line starts one padding down, and the last ends one padding above the block's
        // bottom.
        EXPECT_NEAR(lines.first().top(), metrics.padding, 1e-6) << c.name;
        for (int i = 1; i < c.lines; ++i)
            EXPECT_NEAR(lines[i].top() - lines[i - 1].top(), c.style.lineHeight, 1e-6) << c.name << " line " << i;
        EXPECT_NEAR(lines.last().bottom() + metrics.padding, c.lines * c.style.lineHeight, 1e-6) << c.name;
    }
}

TEST_F(StyledTextTest, SpacingAndPaddingComeFromTheNaturalHeight)
{
    const struct {
        const char *name;
        FontData style;
        double spacing;
        double padding;
    } cases[] = {
        {"unknown face uses its size", {"SUIT-Bold", 14, 22, -0.5}, 8, 4},
        {"line height equal to the size", {"SUIT-Bold", 14, 14, 0}, 0, 0},
        {"negative", {"SUIT-Bold", 14, 10, 0}, -4, -2},
    };
    for (const auto &c : cases) {
        const auto metrics = FontStyleMetrics::of(c.style);
        // An unregistered face measures its natural height as its size, 14. Spacing is 22 − 14 =
        // 8, split as padding 4 above and below.
        EXPECT_EQ(metrics.naturalHeight, c.style.size) << c.name;
        EXPECT_EQ(metrics.lineSpacing, c.spacing) << c.name;
        EXPECT_EQ(metrics.padding, c.padding) << c.name;
    }
    // A registered face measures its own metrics; a line height equal to them leaves no padding.
    FontData natural("Pretendard-Regular", 14, 0, 0);
    // Setting the line height to the registered face's own height leaves no padding.
    natural.lineHeight = natural.height();
    EXPECT_GT(natural.lineHeight, 14);
    EXPECT_NEAR(FontStyleMetrics::of(natural).padding, 0, 1e-9);
}

TEST_F(StyledTextTest, WrappedTextTakesTheLineHeightPerWrappedLine)
{
    StyledText text("가나다라 마바사아 자차카타 파하가나 다라마바", FontData("Pretendard-Regular", 14, 22, -0.5));
    ASSERT_TRUE(text.hasHeightForWidth());
    const int natural = text.sizeHint().width();
    // Ten points wider than the natural width fits on one line of 22.
    EXPECT_EQ(text.heightForWidth(natural + 10), 22);
    const int narrow = text.heightForWidth(natural / 3);
    // A third of the width wraps to three or more lines, always a whole number of 22-point lines.
    EXPECT_GE(narrow, 3 * 22);
    EXPECT_EQ(narrow % 22, 0);
}

TEST_F(StyledTextTest, LinesAlignWithinTheBlock)
{
    const struct {
        Qt::Alignment alignment;
        int expected; // -1 left, 0 centre, 1 right for the short line
    } cases[] = {{Qt::AlignLeft, -1}, {Qt::AlignHCenter, 0}, {Qt::AlignRight, 1}};
    for (const auto &c : cases) {
        StyledText text("a much longer first line\nshort", FontData("Pretendard-Regular", 14, 22, 0));
        text.setWordWrap(false);
        text.setTextAlignment(c.alignment);
        text.resize(text.sizeHint());
        const auto lines = text.lineRects();
        ASSERT_EQ(lines.size(), 2);
        const double longLeft = lines[0].left();
        const double shortLeft = lines[1].left(), shortRight = lines[1].right();
        if (c.expected < 0)
            EXPECT_NEAR(shortLeft, longLeft, 0.5);
        else if (c.expected > 0)
            EXPECT_NEAR(shortRight, lines[0].right(), 0.5);
        else
            EXPECT_NEAR(shortLeft + shortRight, lines[0].left() + lines[0].right(), 0.5);
    }
}

TEST_F(StyledTextTest, TextIsDrawnInItsForegroundInsideItsLines)
{
    QWidget plate;
    StyledText text("■■■■", FontData("Pretendard-Bold", 20, 40, 0), Qt::red, &plate);
    text.setWordWrap(false);
    text.resize(text.sizeHint());
    plate.resize(text.size());
    plate.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    plate.setPalette(palette);
    const QImage image = grabImage(&plate);
    const QRectF line = text.lineRects().first();
    // Counts pixels within 40 per channel of red; each must fall within the first line's
    // rectangle, with a one-pixel margin.
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), Qt::red, 40)) {
                ++red;
                EXPECT_TRUE(line.adjusted(-1, -1, 1, 1).contains(QPointF(x, y))) << x << "," << y;
            }
        }
    }
    // More than 50 red pixels shows the glyphs were drawn at all.
    EXPECT_GT(red, 50);
    // The foreground modifier changes the colour the text reports.
    foreground(&text, Qt::blue);
    EXPECT_EQ(text.foreground(), QColor(Qt::blue));
}

TEST_F(StyledTextTest, FieldsTakeTheStyleFaceKerningAndPadding)
{
    QLineEdit field;
    fontStyle(&field, FontData("SUIT-Bold", 14, 22, -0.5));
    // SUIT-Bold is not registered, so its natural height is 14 and a 22-point line height leaves 4
    // of padding above and below.
    EXPECT_EQ(field.textMargins().top(), 4);
    EXPECT_EQ(field.textMargins().bottom(), 4);
    EXPECT_EQ(field.font().pixelSize(), 14);
    EXPECT_EQ(field.font().letterSpacing(), -0.5);
}
