/*
 * Tests the shape and geometry helpers: Corner as a set of bit flags, the paths RoundedCorner and
 * EdgeBorder build for a rectangle, the widget helpers that apply those paths as a mask or an
 * overlay, the dismiss swipe, LazyView's deferred build, the preference reductions, and
 * RectReader's frame reports. Path tests probe single points and subpath bounds. Widget tests
 * inspect masks and grabbed pixels, or count callbacks driven by synthetic mouse events sent
 * straight to the widget.
 */
#include "design/geometry/PointPreferenceKey.h"
#include "design/geometry/PreferenceReduction.h"
#include "design/geometry/RectPreferenceKey.h"
#include "design/geometry/RectReader.h"
#include "design/shape/Corner.h"
#include "design/shape/DismissGestureModifier.h"
#include "design/shape/EdgeBorder.h"
#include "design/shape/LazyView.h"
#include "design/shape/RoundedCorner.h"
#include "design/text/ViewModifiers.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/QtPrinters.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace kx::design;
using Edge = EdgeBorder::Edge;

TEST(CornerTest, MembersCombineAsBits)
{
    EXPECT_EQ((Corner {Corner::topLeft, Corner::topRight}), Corner::top);
    EXPECT_EQ(Corner::top.rawValue(), 3);
    EXPECT_EQ((Corner {Corner::bottomLeft, Corner::bottomRight}), Corner::bottom);
    EXPECT_EQ(Corner::top | Corner::bottom, Corner::all);
    for (const auto member : {Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight,
                              Corner::top, Corner::bottom})
        EXPECT_TRUE(Corner::all.contains(member));
    EXPECT_TRUE(Corner().isEmpty());
    EXPECT_EQ(Corner::all.subtracting(Corner::top), Corner::bottom);
    // top has raw value 3, and 3 & 6 leaves raw 2, which must be topRight alone.
    EXPECT_EQ(Corner::top & Corner(Corner::RawValue(6)), Corner::topRight);
    // A symmetric difference with all drops the top bits and keeps the bottom ones.
    EXPECT_EQ(Corner::top ^ Corner::all, Corner::bottom);
    EXPECT_TRUE(Corner::topLeft.isSubset(Corner::top));
    EXPECT_TRUE(Corner::top.isDisjoint(Corner::bottom));
    EXPECT_FALSE(Corner::top.contains(Corner::all));

    Corner set;
    // insert reports whether the member was new, so inserting the same corner again yields false.
    EXPECT_TRUE(set.insert(Corner::topLeft));
    EXPECT_FALSE(set.insert(Corner::topLeft));
    // update hands back the member that was already present, topLeft, and leaves the set holding
    // all of top.
    EXPECT_EQ(set.update(Corner::top), Corner::topLeft);
    EXPECT_EQ(set, Corner::top);
    // Removing corners that are not in the set yields nullopt. Removing a present one returns it
    // and keeps the rest.
    EXPECT_EQ(set.remove(Corner::bottom), std::nullopt);
    EXPECT_EQ(set.remove(Corner::topRight), Corner::topRight);
    EXPECT_EQ(set, Corner::topLeft);
}

TEST(RoundedCornerTest, OnlyChosenCornersAreRounded)
{
    const QRectF rect(0, 0, 100, 50);
    // Probes one point from each corner, inside the square but outside a radius-10 arc.
    const QPointF probes[4] = {{1, 1}, {99, 1}, {1, 49}, {99, 49}};
    const struct {
        const char *name;
        Corner corner;
        bool sharp[4]; // top left, top right, bottom left, bottom right
    } cases[] = {
        {"top", Corner::top, {false, false, true, true}},
        {"bottom", Corner::bottom, {true, true, false, false}},
        {"all", Corner::all, {false, false, false, false}},
        {"none", Corner(), {true, true, true, true}},
        {"top right and bottom left", Corner {Corner::topRight, Corner::bottomLeft}, {true, false, false, true}},
    };
    for (const auto &c : cases) {
        // A probe must fall inside the path only when its corner is sharp. A point in the centre
        // and one near the left edge stay inside in every case, and the bounds always equal the
        // rect.
        const QPainterPath path = RoundedCorner {10, c.corner}.path(rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(path.contains(probes[i]), c.sharp[i]) << c.name << " corner " << i;
        EXPECT_TRUE(path.contains(QPointF(50, 25))) << c.name;
        EXPECT_TRUE(path.contains(QPointF(5, 25))) << c.name;
        EXPECT_EQ(path.boundingRect(), rect) << c.name;
    }
    // The arc is a quarter circle: its middle lies radius * (1 - 1/sqrt 2) in from both edges.
    const QPainterPath top = RoundedCorner {10, Corner::top}.path(rect);
    // 10 × (1 − 1/√2) ≈ 2.93, so (3.2, 3.2) lies just inside the arc and (2.6, 2.6) just outside
    // it.
    EXPECT_TRUE(top.contains(QPointF(3.2, 3.2)));
    EXPECT_FALSE(top.contains(QPointF(2.6, 2.6)));
}

TEST(RoundedCornerTest, ClippedWidgetLosesOnlyTheChosenCornerPixels)
{
    QWidget view;
    view.resize(100, 50);
    view.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    view.setPalette(palette);
    cornerRadius(&view, 10, Corner::top);
    // The mask is read before the widget is shown, so cornerRadius must set it at the time of the
    // call.
    const QRegion mask = view.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(99, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 49)));
    EXPECT_TRUE(mask.contains(QPoint(99, 49)));
    view.show();
    view.resize(200, 80); // the clip follows the size
    EXPECT_TRUE(view.mask().contains(QPoint(199, 79)));
    // At the new size the bottom-right corner stays square and the top-right stays cut.
    EXPECT_FALSE(view.mask().contains(QPoint(199, 0)));
}

TEST(EdgeBorderTest, StripsFollowTheListedEdges)
{
    const QRectF rect(0, 0, 100, 40);
    const struct {
        const char *name;
        QList<Edge> edges;
        QList<QRectF> strips;
    } cases[] = {
        {"none", {}, {}},
        {"top and bottom", {Edge::top, Edge::bottom}, {{0, 0, 100, 1}, {0, 39, 100, 1}}},
        {"leading and trailing", {Edge::leading, Edge::trailing}, {{0, 0, 1, 40}, {99, 0, 1, 40}}},
        {"top twice", {Edge::top, Edge::top}, {{0, 0, 100, 1}, {0, 0, 100, 1}}},
    };
    for (const auto &c : cases) {
        // Each listed edge becomes one strip of the given width, in list order, and duplicates are
        // kept, so two top edges give two identical strips. Here leading is the strip at x 0 and
        // trailing the one at x 99.
        const QPainterPath path = EdgeBorder {1, c.edges}.path(rect);
        const auto polygons = path.toSubpathPolygons();
        ASSERT_EQ(polygons.size(), c.strips.size()) << c.name;
        for (qsizetype i = 0; i < polygons.size(); ++i)
            EXPECT_EQ(polygons[i].boundingRect(), c.strips[i]) << c.name << " strip " << i;
        // The path holds only the strips, so the centre of the rect is outside it.
        EXPECT_FALSE(path.contains(QPointF(50, 20))) << c.name;
    }
    // Meeting strips overlap in the corner, which stays filled.
    EXPECT_TRUE((EdgeBorder {2, {Edge::top, Edge::leading}}.path(rect).contains(QPointF(1, 1))));
}

TEST(EdgeBorderTest, OverlayPaintsOnlyTheChosenEdges)
{
    QWidget view;
    view.resize(100, 40);
    view.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    view.setPalette(palette);
    // With a 2-point bottom border, rows 38 and 39 must be blue while row 37 and the other edges
    // stay white.
    border(&view, 2, {Edge::bottom}, Qt::blue);
    const QImage image = grabImage(&view);
    EXPECT_TRUE(near(image.pixelColor(50, 39), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(50, 38), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(50, 37), Qt::white));
    EXPECT_TRUE(near(image.pixelColor(50, 0), Qt::white));
    EXPECT_TRUE(near(image.pixelColor(0, 20), Qt::white));
}

namespace {

void drag(QWidget &w, QPointF from, const QList<QPointF> &moves, QPointF to)
{
    // Events go straight to the widget, with global positions mapped from the local ones.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, w.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const auto &m : moves)
        send(QEvent::MouseMove, m, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // The release carries no held buttons, as a real release would.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

TEST(DismissGestureTest, OnlyASwipeOfMoreThan100PointsToTheRightCallsBack)
{
    const struct {
        const char *name;
        QPointF end;
        bool calls;
    } cases[] = {
        {"exactly 100 right", {110, 50}, false},   {"100.5 right", {110.5, 50}, true},
        {"far right", {300, 60}, true},            {"left", {-290, 50}, false},
        {"vertical", {10, 400}, false},            {"short", {18, 50}, false},
    };
    for (const auto &c : cases) {
        QWidget view;
        view.resize(400, 400);
        int calls = 0;
        auto *gesture = dismissGesture(&view, [&] { ++calls; });
        drag(view, {10, 50}, {{15, 50}}, c.end);
        EXPECT_EQ(calls, c.calls ? 1 : 0) << c.name;
        // After the release, the offset must be back to empty whether or not the callback ran.
        EXPECT_EQ(gesture->dragOffset(), QSizeF()) << c.name;
    }
}

TEST(DismissGestureTest, DragOffsetFollowsTheDragOnceItPassesTenPoints)
{
    QWidget view;
    view.resize(400, 400);
    auto *gesture = dismissGesture(&view, [] {});
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, {10, 10});
    // A 5-point move stays under the ten-point threshold, so no offset is reported yet. The move
    // to (60, 30) then gives 50 × 20, measured from the press point.
    send(QEvent::MouseMove, {15, 10});
    EXPECT_EQ(gesture->dragOffset(), QSizeF());
    send(QEvent::MouseMove, {60, 30});
    EXPECT_EQ(gesture->dragOffset(), QSizeF(50, 20));
}

TEST(LazyViewTest, ContentIsBuiltWhenShownNotWhenCreated)
{
    int builds = 0;
    LazyView lazy([&] {
        ++builds;
        return new QWidget;
    });
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(lazy.content(), nullptr);
    lazy.show();
    EXPECT_EQ(builds, 1);
    ASSERT_NE(lazy.content(), nullptr);
    lazy.hide();
    lazy.show();
    // Hiding and showing again must reuse the first content rather than build it a second time.
    EXPECT_EQ(builds, 1);
}

TEST(PreferenceKeyTest, RectsKeepTheLastAndPointsAddUp)
{
    // Empty input reduces to default values. Rects keep the last value, and points add up by
    // component, so (1 + 3, 2 + 4) = (4, 6).
    EXPECT_EQ(reducePreference<RectPreferenceKey>({}), QRectF());
    EXPECT_EQ(reducePreference<RectPreferenceKey>({{0, 0, 1, 1}, {2, 2, 3, 3}, {5, 6, 7, 8}}), QRectF(5, 6, 7, 8));
    EXPECT_EQ(reducePreference<PointPreferenceKey>({}), QPointF());
    EXPECT_EQ(reducePreference<PointPreferenceKey>({{0, -120}, {0, 0}}), QPointF(0, -120));
    EXPECT_EQ(reducePreference<PointPreferenceKey>({{1, 2}, {3, 4}}), QPointF(4, 6));
}

TEST(RectReaderTest, FrameArrivesAfterShowingAndOnEveryChange)
{
    QWidget window;
    window.resize(300, 200);
    auto *child = new QWidget(&window);
    child->setGeometry(20, 30, 50, 40);
    QList<QRectF> frames;
    // Frames are given in the window's coordinates, which match the child's own geometry because
    // it is a direct child.
    getRect(child, &window, [&](QRectF r) { frames.append(r); });
    // Runs a local event loop for the given milliseconds, so timers and posted events get the
    // chance to deliver frames.
    auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    window.show();
    wait(20);
    const auto atShow = frames.size();
    ASSERT_GE(atShow, 1);
    EXPECT_EQ(frames.last(), QRectF(20, 30, 50, 40));
    wait(250);
    ASSERT_EQ(frames.size(), atShow + 1) << "the frame is reported again about 0.1 s after showing";
    EXPECT_EQ(frames.last(), QRectF(20, 30, 50, 40));
    const auto before = frames.size();
    child->move(25, 30);
    // The move must be reported at once, without running the event loop.
    ASSERT_EQ(frames.size(), before + 1);
    EXPECT_EQ(frames.last(), QRectF(25, 30, 50, 40));
}
