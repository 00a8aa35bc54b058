/*
 * Checks text and divider widgets: which part of a string HighlightText emphasises, the line
 * spacing of HighlightText and FrontHighlightText, the colours they paint, DashDivider's dash
 * pattern, and that LineDivider and VerticalDivider fill the length a layout offers. The fixture
 * registers the design fonts once per suite. It shares a regular and a bold FontData of size 14
 * and line height 22. Pixel tests paint onto a white plate and grab it as an image to inspect
 * colours.
 */
#include "design/divider/DashDivider.h"
#include "design/divider/FrontHighlightText.h"
#include "design/divider/HighlightText.h"
#include "design/divider/LineDivider.h"
#include "design/divider/VerticalDivider.h"
#include "design/text/FontStyleMetrics.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/QtPrinters.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kx::design;

class DividerTest : public testing::Test {
protected:
    // Registered once for the suite, since the text tests measure and draw with these faces.
    static void SetUpTestSuite() { registerDesignFonts(); }
    const FontData regular {"Pretendard-Regular", 14, 22, -0.5};
    const FontData bold {"Pretendard-Bold", 14, 22, -0.5};
};

// Only a case-sensitive exact match counts, and only its first occurrence. For "IP 변경 후 IP 확인" the
// range is (0, 2), start and length, not the second match at 8. An empty highlight gives no range.
TEST_F(DividerTest, HighlightTextEmphasisesOnlyTheFirstExactOccurrence)
{
    using Range = std::optional<std::pair<int, int>>;
    const struct {
        const char *name;
        QString highlight;
        QString all;
        Range expected;
    } cases[] = {
        {"twice", "IP", "IP 변경 후 IP 확인", std::make_pair(0, 2)},
        {"inside", "변경", "IP 변경 후", std::make_pair(3, 2)},
        {"absent", "VPN", "IP 변경", std::nullopt},
        {"other letter case", "ip", "IP 변경", std::nullopt},
        {"empty", "", "IP 변경", std::nullopt},
    };
    for (const auto &c : cases) {
        HighlightText text(c.highlight, bold, Qt::red, c.all, regular, Qt::black, Qt::AlignLeft);
        EXPECT_EQ(text.highlightRange(), c.expected) << c.name;
    }
    // With no highlight font given, the highlight uses the regular font.
    HighlightText noFont("IP", std::nullopt, Qt::red, "IP 변경", regular, Qt::black, Qt::AlignLeft);
    EXPECT_EQ(noFont.highlightFont(), regular);
}

// A HighlightText line takes the style's full 22 line height, so two lines are 22 apart.
// FrontHighlightText takes only half the extra spacing. With h the font's natural height, a line
// is h + (22 − h) / 2; if h were 18, that gives 20.
TEST_F(DividerTest, HighlightTextsTakeFullAndHalfLineSpacing)
{
    const double h = regular.height();
    HighlightText full("IP", bold, Qt::red, "IP 변경", regular, Qt::black, Qt::AlignLeft);
    EXPECT_NEAR(full.sizeHint().height(), 22, 1) << "one line in the style's line height";
    HighlightText twoLines("IP", bold, Qt::red, "IP 변경\n두 번째 줄", regular, Qt::black, Qt::AlignLeft);
    full.resize(full.sizeHint());
    twoLines.resize(twoLines.sizeHint());
    auto lines = twoLines.lineRects();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NEAR(lines[1].top() - lines[0].top(), 22, 0.6);

    const struct {
        const char *name;
        QString back;
    } cases[] = {{"head and tail", " 님 환영합니다"}, {"head only", ""}};
    for (const auto &c : cases) {
        FrontHighlightText front("홍길동", bold, Qt::blue, c.back, regular, Qt::black, Qt::AlignHCenter);
        // The head length is the character count of the front text, 3 here, whether or not any
        // back text follows.
        EXPECT_EQ(front.headLength(), 3) << c.name;
        EXPECT_NEAR(front.sizeHint().height(), h + (22 - h) * 0.5, 1) << c.name;
    }
    // The newline at the start of the back text forces a second line, so the gap between line tops
    // shows the half spacing.
    FrontHighlightText wrapped("A", bold, Qt::blue, "\nB", regular, Qt::black, Qt::AlignLeft);
    wrapped.resize(wrapped.sizeHint());
    lines = wrapped.lineRects();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NEAR(lines[1].top() - lines[0].top(), h + (22 - h) * 0.5, 0.6) << "half the line spacing";
}

// Columns are scanned left to right, recording the first column containing blue. A red pixel in
// any later column would mean the emphasis is not at the start of the text. Here the first two
// squares should paint red and the remaining two blue.
TEST_F(DividerTest, HighlightIsDrawnInItsColour)
{
    QWidget plate;
    plate.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    plate.setPalette(palette);
    auto *text = new HighlightText("■■", std::nullopt, Qt::red, "■■■■", FontData("Pretendard-Bold", 20, 30, 0),
                                   Qt::blue, Qt::AlignLeft, &plate);
    text->resize(text->sizeHint());
    plate.resize(text->size());
    const QImage image = grabImage(&plate);
    int red = 0, blue = 0, redRightOfBlue = 0;
    int firstBlue = image.width();
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (near(c, Qt::red, 40)) {
                ++red;
                if (x > firstBlue)
                    ++redRightOfBlue;
            } else if (near(c, Qt::blue, 40)) {
                ++blue;
                firstBlue = std::min(firstBlue, x);
            }
        }
    }
    // More than 20 pixels of each colour makes sure both parts were really drawn, so a blank image
    // cannot pass the ordering check.
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    EXPECT_EQ(redRightOfBlue, 0) << "the emphasis is the head of the text";
}

// Pixel x is inked when x / 4 is even: columns 0–3 drawn, 4–7 blank, 8–11 drawn, and so on across
// 100 columns. Row 1 must stay white, so the dash is one pixel thick, matching its sizeHint.
TEST_F(DividerTest, DashesAreFourPointsWithFourPointGaps)
{
    QWidget plate;
    plate.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    plate.setPalette(palette);
    auto *dash = new DashDivider(Qt::black, 1, &plate);
    dash->setGeometry(0, 0, 100, 1);
    plate.resize(100, 4);
    const QImage image = grabImage(&plate);
    for (int x = 0; x < 100; ++x) {
        const bool drawn = (x / 4) % 2 == 0;
        EXPECT_EQ(near(image.pixelColor(x, 0), Qt::black, 60), drawn) << "x " << x;
        EXPECT_TRUE(near(image.pixelColor(x, 1), Qt::white)) << "x " << x;
    }
    EXPECT_EQ(dash->sizeHint().height(), 1);
}

// For each thickness, a horizontal line in a vertical layout spans the full 200 width and is as
// high as its thickness. A vertical divider in a horizontal layout spans the full 80 height and is
// as wide as its thickness. The stretch keeps each layout from growing the divider across.
TEST_F(DividerTest, LinesSpanTheOfferedLength)
{
    const struct {
        double thickness;
    } cases[] = {{1}, {2}, {6}};
    for (const auto &c : cases) {
        QWidget column;
        auto *v = new QVBoxLayout(&column);
        v->setContentsMargins(0, 0, 0, 0);
        auto *line = new LineDivider(Qt::black, c.thickness);
        v->addWidget(line);
        v->addStretch();
        column.resize(200, 50);
        column.show();
        EXPECT_EQ(line->geometry(), QRect(0, 0, 200, int(c.thickness)));

        QWidget row;
        auto *h = new QHBoxLayout(&row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *vertical = new VerticalDivider(Qt::black, c.thickness);
        h->addWidget(vertical);
        h->addStretch();
        row.resize(200, 80);
        row.show();
        EXPECT_EQ(vertical->geometry(), QRect(0, 0, int(c.thickness), 80));
    }
}
