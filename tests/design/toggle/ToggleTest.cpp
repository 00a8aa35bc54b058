/*
 * Checks two design widgets against their data records. For OutlineCircleToggle, it checks the
 * track and knob geometry, that taps flip and animate the value, and the colours it paints. For
 * SquareCheckbox, it checks when the caption appears, where the mark sits, and how the box is
 * filled, outlined and marked. The helpers in the anonymous namespace build records, send a click
 * synchronously, run the event loop for a while so animations advance, and make a plain mark
 * image. The checkbox fixture registers the design fonts once before any of its tests, so the
 * caption's face can be found.
 */
#include "design/text/StyledText.h"
#include "design/toggle/OutlineCircleToggle.h"
#include "design/toggle/SquareCheckbox.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/QtPrinters.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// Colours are fixed and distinct so each pixel check in ColoursFollowTheValue can tell which part
// was painted; only size, width, padding and border width vary between cases.
OutlineCircleToggleData toggleData(double size, double width, double padding, double borderWidth)
{
    return {Qt::green, Qt::gray, Qt::blue, borderWidth, Qt::yellow, Qt::white, size, width, padding};
}

// Press and release go straight to the widget through sendEvent, not the event queue, so the click
// has been handled by the time tap returns.
void tap(QWidget &w)
{
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    // The release carries Qt::NoButton as the held buttons because the left button is no longer
    // down once it is released.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

// Runs a nested event loop for ms milliseconds so timers, such as a knob animation, get to fire;
// the single shot quits the loop.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The mark image is opaque black, yet the marked box is expected to show red at its centre, so the
// pixel test proves the mark is drawn in the record's colour rather than as given.
QImage solidImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

} // namespace

// The expected values fit track = (width + 2·(padding + border)) by (size + 2·(padding + border)),
// with radius = half the height and travel = width − size; for example 30 + 2·3 = 36 by 14 + 2·3 =
// 20, radius 10, travel 16.
TEST(OutlineCircleToggleTest, TrackAndKnobGeometryFollowTheRecord)
{
    const struct {
        const char *name;
        OutlineCircleToggleData data;
        QSizeF track;
        double radius;
        double knobTravel; // knob centre on minus off
    } cases[] = {
        {"the application's toggle", toggleData(14, 30, 2, 1), {36, 20}, 10, 16},
        {"width equal to size: no travel", toggleData(14, 14, 2, 1), {20, 20}, 10, 0},
        {"no border", toggleData(14, 30, 2, 0), {34, 18}, 9, 16},
        {"thick border", toggleData(20, 44, 3, 2), {54, 30}, 15, 24},
    };
    for (const auto &c : cases) {
        for (const bool on : {false, true}) {
            // A zero-length animation leaves the knob already at its end position, so each case is
            // measured both off and on.
            OutlineCircleToggle toggle(on, c.data, Animation::linear(0));
            const QRectF track = toggle.trackRect();
            EXPECT_EQ(track.size(), c.track) << c.name;
            EXPECT_EQ(toggle.endRadius(), c.radius) << c.name;
            EXPECT_EQ(toggle.endRadius(), track.height() / 2) << c.name << ": both ends are semicircles";
            const QRectF knob = toggle.knobRect();
            EXPECT_EQ(knob.size(), QSizeF(c.data.size, c.data.size)) << c.name;
            EXPECT_EQ(knob.center().y() - track.top(), track.height() / 2) << c.name;
            const double fromLeft = knob.center().x() - track.left();
            const double fromRight = track.right() - knob.center().x();
            // Off, the knob centre sits one radius from the left end; on, it sits one radius from
            // the right end. In the first case that is 10 from the left when off, and 10 + 16 = 26
            // from the left (10 from the right) when on.
            if (on)
                EXPECT_EQ(fromRight, c.radius) << c.name << " on";
            else
                EXPECT_EQ(fromLeft, c.radius) << c.name << " off";
            EXPECT_EQ(fromLeft - c.radius, on ? c.knobTravel : 0) << c.name;
            // The size hint must be at least as wide as the track's right edge, or the right end
            // would be clipped.
            EXPECT_GE(toggle.sizeHint().width(), track.right()) << c.name;
        }
    }
}

TEST(OutlineCircleToggleTest, TapsFlipTheCallersValueAndAnimateTheKnob)
{
    // The animation is short enough for the 250 ms waits below to see it finish at progress 1.0.
    OutlineCircleToggle toggle(false, toggleData(14, 30, 2, 1), Animation::linear(0.1));
    // Sized to its hint so the centre that tap aims at lies on the toggle.
    toggle.resize(toggle.sizeHint());
    QList<bool> values;
    QObject::connect(&toggle, &OutlineCircleToggle::isOnChanged, [&](bool on) { values.append(on); });

    tap(toggle);
    EXPECT_EQ(values, QList<bool> {true});
    EXPECT_TRUE(toggle.isOn());
    EXPECT_LT(toggle.progress(), 1.0) << "the knob slides, it does not jump";
    wait(250);
    EXPECT_EQ(toggle.progress(), 1.0);

    // The second tap comes before the first one's animation ends, and each still reports its own
    // value, giving true, false, true in order.
    tap(toggle);
    tap(toggle);
    EXPECT_EQ(values, (QList<bool> {true, false, true}));
    wait(250);
    EXPECT_EQ(toggle.progress(), 1.0);

    // A change by the caller is drawn at once, and is not reported back.
    toggle.setIsOn(false);
    // setIsOn jumps progress straight to 0 and emits nothing, so the list stays at three values.
    EXPECT_EQ(toggle.progress(), 0.0);
    EXPECT_EQ(values.size(), 3);
}

TEST(OutlineCircleToggleTest, ColoursFollowTheValue)
{
    // Border width 2 puts both rows 0 and 1 inside the top border checked below.
    const auto data = toggleData(14, 30, 2, 2);
    for (const bool on : {false, true}) {
        OutlineCircleToggle toggle(on, data, Animation::linear(0));
        toggle.resize(toggle.sizeHint());
        const QImage image = grabImage(&toggle);
        const QPointF knob = toggle.knobRect().center();
        const QRectF track = toggle.trackRect();
        // This point is 8 px in from the end the knob is not at. With this record the track is 38
        // by 22 and the 14 px knob spans 4 to 18 from the left when off, or 20 to 34 when on, so
        // the point lies on bare track.
        const QPoint lane(int(on ? track.left() + 8 : track.right() - 8), int(track.center().y()));
        EXPECT_TRUE(near(image.pixelColor(knob.toPoint()), on ? data.enableColor : data.disableColor)) << on;
        EXPECT_TRUE(near(image.pixelColor(lane), on ? data.backgroundEnableColor : data.backgroundDisableColor)) << on;
        // Rows 0 and 1 at the track's middle column fall in the 2 px top border, provided the
        // track starts at the widget's top.
        EXPECT_TRUE(near(image.pixelColor(int(track.center().x()), 0), data.borderColor)) << on;
        EXPECT_TRUE(near(image.pixelColor(int(track.center().x()), 1), data.borderColor)) << on;
        // The corner pixel lies outside the rounded end, so it must show neither the border nor
        // the track fill.
        EXPECT_FALSE(near(image.pixelColor(0, 0), data.borderColor, 60)) << "the corner outside the rounded track";
        EXPECT_FALSE(near(image.pixelColor(0, 0), data.backgroundEnableColor, 10)) << on;
    }
}

class SquareCheckboxTest : public testing::Test {
protected:
    static void SetUpTestSuite() { registerDesignFonts(); }

    static SquareCheckboxData data()
    {
        // The values the checks rely on are a 6 px gap before the caption, an 18 px box, a 20 px
        // line height, and a 10 by 10 mark image drawn 10 px wide.
        return {FontData("Pretendard-Medium", 14, 20, -0.5), QString("아이디 저장"), Qt::black, 6, 18, solidImage(10, 10),
                10, 4, Qt::white, Qt::red, 1, Qt::gray};
    }
};

TEST_F(SquareCheckboxTest, CaptionShowsOnlyWithFontAndText)
{
    const struct {
        const char *name;
        bool font;
        bool text;
    } cases[] = {{"both", true, true}, {"no font", false, true}, {"no text", true, false}, {"neither", false, false}};
    for (const auto &c : cases) {
        auto record = data();
        // Dropping either the font or the text must remove the caption; only the case with both
        // keeps it.
        if (!c.font)
            record.font.reset();
        if (!c.text)
            record.text.reset();
        SquareCheckbox box(record);
        box.resize(box.sizeHint());
        box.show();
        const bool shown = c.font && c.text;
        EXPECT_EQ(box.caption() != nullptr, shown) << c.name;
        EXPECT_EQ(box.boxRect().size(), QSizeF(18, 18)) << c.name;
        if (shown) {
            const QRect caption = box.caption()->geometry();
            // boxRect is in real numbers and the caption's geometry in whole pixels, hence the
            // half-pixel tolerance.
            EXPECT_NEAR(caption.left(), box.boxRect().right() + 6, 0.5) << c.name;
            EXPECT_EQ(caption.height(), 20) << c.name;
            // QRect::center() rounds down for an even height: a 20 px caption at top 0 gives 9,
            // not 10. Adding 0.5 compares it fairly with the box's real centre.
            EXPECT_NEAR(caption.center().y() + 0.5, box.boxRect().center().y(), 0.5) << c.name;
        } else {
            // Without a caption the hint is the 18 px box plus 1 px of outline, with no room kept
            // for spacing.
            EXPECT_EQ(box.sizeHint(), QSize(19, 19)) << c.name << ": the box and its outline, no spacing";
        }
    }
}

TEST_F(SquareCheckboxTest, MarkIsCentredAndMayReachBeyondTheBox)
{
    const struct {
        double size;
        double iconSize;
    } cases[] = {{18, 10}, {18, 18}, {12, 20}};
    for (const auto &c : cases) {
        auto record = data();
        record.size = c.size;
        record.iconSize = c.iconSize;
        SquareCheckbox box(record);
        box.resize(box.sizeHint());
        EXPECT_EQ(box.markRect().center(), box.boxRect().center()) << c.iconSize;
        EXPECT_EQ(box.markRect().width(), c.iconSize);
        // The widget rect must contain the mark, so an overhanging mark makes the size hint grow
        // beyond the box.
        EXPECT_TRUE(QRectF(box.rect()).contains(box.markRect())) << "the widget keeps room for the mark";
    }
}

TEST_F(SquareCheckboxTest, BoxIsFilledOutlinedAndMarkedInItsColours)
{
    auto record = data();
    record.text.reset();
    // A 2 px outline makes box.left() land on the gray outline, while left + 3 clears it and lands
    // on the white fill, away from the centred 10 px mark.
    record.outlineWidth = 2;
    SquareCheckbox marked(record);
    marked.resize(marked.sizeHint());
    QImage image = grabImage(&marked);
    const QRectF box = marked.boxRect();
    EXPECT_TRUE(near(image.pixelColor(box.center().toPoint()), Qt::red)) << "the mark in the foreground colour";
    EXPECT_TRUE(near(image.pixelColor(int(box.left() + 3), int(box.center().y())), Qt::white));
    EXPECT_TRUE(near(image.pixelColor(int(box.left()), int(box.center().y())), Qt::gray));

    // With no icon there is no mark, so the box centre shows the fill colour instead of red.
    record.icon.reset();
    SquareCheckbox empty(record);
    empty.resize(empty.sizeHint());
    image = grabImage(&empty);
    EXPECT_TRUE(near(image.pixelColor(empty.boxRect().center().toPoint()), Qt::white)) << "no mark";
}
