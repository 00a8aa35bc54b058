/*
 * Google Test cases for ImageRotateIndicator. One checks that the time of a turn is the animation
 * duration divided by the speed. Another checks that a speed of zero or below, or a zero duration,
 * leaves the indicator still at 0 degrees. The others check that it spins only while shown and
 * that a non-square image keeps its aspect inside the square. wait() runs a local event loop, so
 * timers and animations advance during a test.
 */
#include "design/indicator/ImageRotateIndicator.h"

#include "tests/design/support/QtPrinters.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// A solid black image; the size is all that matters to these tests.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

// A nested event loop that quits after the given time, letting pending timers and animations run
// meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(ImageRotateIndicatorTest, SpeedDividesTheTimeOfATurn)
{
    const struct {
        double speed;
        int turnMs;
    } cases[] = { { 1, 1000 }, { 2, 500 }, { 0.5, 2000 } };
    for (const auto &c : cases) {
        ImageRotateIndicator indicator(picture(10, 10), 40, Animation::linear(1.0), c.speed);
        EXPECT_EQ(indicator.turnDurationMs(), c.turnMs) << c.speed;
    }
}

TEST(ImageRotateIndicatorTest, ATurnWithoutDurationStandsStill)
{
    const struct {
        const char *name;
        Animation animation;
        double speed;
    } cases[] = {
        { "speed 0", Animation::linear(1.0), 0 },
        { "negative speed", Animation::linear(1.0), -2 },
        { "zero duration", Animation::linear(0), 1 },
    };
    for (const auto &c : cases) {
        ImageRotateIndicator indicator(picture(10, 10), 40, c.animation, c.speed);
        indicator.show();
        // 30 ms of event processing gives any animation time to move the angle off 0.
        wait(30);
        EXPECT_FALSE(indicator.isSpinning()) << c.name;
        EXPECT_EQ(indicator.degrees(), 0) << c.name;
    }
}

TEST(ImageRotateIndicatorTest, SpinsClockwiseOnlyOnceShown)
{
    ImageRotateIndicator indicator(picture(10, 10), 40, Animation::linear(1.0), 1);
    wait(50);
    EXPECT_EQ(indicator.degrees(), 0);
    // Time passes before the indicator is shown, to check that construction alone does not start
    // the rotation.
    EXPECT_FALSE(indicator.isSpinning()) << "never shown: no animation";

    indicator.show();
    EXPECT_TRUE(indicator.isSpinning());
    wait(150);
    // About 150 ms into a 1 s turn the angle should be near 54°; only the range (0, 360) is
    // asserted, to allow for timer jitter.
    const double first = indicator.degrees();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 360);
    wait(100);
    EXPECT_GT(indicator.degrees(), first) << "the angle grows: clockwise on screen";

    indicator.hide();
    // Hiding stops the spin, and showing again restarts it.
    EXPECT_FALSE(indicator.isSpinning());
    indicator.show();
    EXPECT_TRUE(indicator.isSpinning());
}

TEST(ImageRotateIndicatorTest, ImageKeepsItsAspectInTheSquare)
{
    ImageRotateIndicator indicator(picture(40, 20), 40, Animation::linear(1.0), 1);
    indicator.resize(indicator.sizeHint());
    EXPECT_EQ(indicator.sizeHint(), QSize(40, 40));
    // A 40×20 image in a 40-point square keeps scale 1 and is centred vertically: (40 − 20) / 2 =
    // 10, giving the rect (0, 10, 40, 20).
    EXPECT_EQ(indicator.imageRect(), QRectF(0, 10, 40, 20));
}
