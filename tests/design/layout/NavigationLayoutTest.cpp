/*
 * Checks two layouts. NavigationRootLayout builds its content once, centres it on a background
 * colour, and keeps a NavigationStack in step with a NavigationPath the caller owns.
 * NavigationLayout does the same with a path of its own. Content registers one screen factory per
 * value type through NavigationDestinations, and each value on the path becomes the screen built
 * for its type. The checks compare stack depth and the top label's text with the path, and sample
 * grabbed pixels for the background.
 */
#include "design/layout/NavigationLayout.h"

#include "design/layout/NavigationDestinations.h"
#include "design/layout/NavigationPath.h"
#include "design/layout/NavigationRootLayout.h"
#include "design/layout/NavigationStack.h"
#include "tests/design/support/QtPrinters.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

/// Navigation values of two kinds, like the application's destinations.
enum class Screen { detail, settings };
// A second value type, carrying a number shown in its screen's text.
struct NoticeNumber {
    int no = 0;
    friend bool operator==(const NoticeNumber &, const NoticeNumber &) = default;
};

// A distinct colour, so sampled pixels show clearly whether the background was painted.
const QColor background(200, 30, 40);

/// A fixed-size content that offers screens for both kinds of value.
QWidget *contentWithDestinations()
{
    auto *content = new QWidget;
    content->setFixedSize(100, 50);
    // Registers one factory per value type. A value's type chooses the factory, and the value
    // itself is passed in.
    NavigationDestinations::of(content)->add<Screen>(
        [](Screen screen) { return new QLabel(screen == Screen::detail ? "detail" : "settings"); });
    NavigationDestinations::of(content)->add<NoticeNumber>(
        [](const NoticeNumber &notice) { return new QLabel(QString("notice %1").arg(notice.no)); });
    return content;
}

// Empty when the top widget is not a QLabel, as for the root or a screen with no registered
// destination.
QString shownText(NavigationStack *stack)
{
    auto *label = qobject_cast<QLabel *>(stack->currentWidget());
    return label ? label->text() : QString();
}

} // namespace

// Lets NoticeNumber be stored in a QVariant.
Q_DECLARE_METATYPE(NoticeNumber)

TEST(NavigationRootLayoutTest, ContentIsBuiltOnceAndCentredOnTheBackground)
{
    NavigationPath path;
    int builds = 0;
    NavigationRootLayout layout(&path, background, true, [&] {
        ++builds;
        return contentWithDestinations();
    });
    layout.resize(400, 300);
    layout.show();
    layout.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(layout.stack()->currentWidget(), layout.stack()->root());
    // Content is centred: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
    EXPECT_EQ(layout.content()->geometry(), QRect(150, 125, 100, 50));
}

TEST(NavigationRootLayoutTest, BackgroundCoversTheSafeAreaOnlyWhenFull)
{
    struct Case {
        bool full;
        bool insetPainted;
    };
    // full decides whether the background also paints the top margin, the area outside the stack.
    for (const Case c : { Case { true, true }, Case { false, false } }) {
        NavigationPath path;
        NavigationRootLayout layout(&path, background, c.full, [] { return new QWidget; });
        // A title bar drawn over the top 28 points.
        layout.setContentsMargins(0, 28, 0, 0);
        layout.resize(400, 300);
        const QImage image = layout.grab().toImage();
        // Row 10 lies inside the 28-high margin, so it is painted only when full is set.
        EXPECT_EQ(image.pixelColor(200, 10) == background, c.insetPainted) << "full " << c.full;
        EXPECT_EQ(image.pixelColor(200, 150), background) << "full " << c.full;
        // The stack always fills the area below the margin: 300 - 28 = 272 high.
        EXPECT_EQ(layout.stack()->geometry(), QRect(0, 28, 400, 272));
    }
}

TEST(NavigationRootLayoutTest, StackFollowsTheCallersPathBothWays)
{
    NavigationPath path;
    NavigationRootLayout layout(&path, background, false, contentWithDestinations);
    NavigationStack *stack = layout.stack();
    struct Step {
        QList<QVariant> path;
        const char *shown; // text of the top screen; empty for the root
        int depth;
    };
    // Each step replaces the whole path. Going from notice 7 to notice 8 keeps the depth at 2 but
    // shows the new value's screen.
    const Step steps[] = {
        { { QVariant::fromValue(Screen::detail) }, "detail", 1 },
        { { QVariant::fromValue(Screen::detail), QVariant::fromValue(NoticeNumber { 7 }) }, "notice 7", 2 },
        { { QVariant::fromValue(Screen::detail), QVariant::fromValue(NoticeNumber { 8 }) }, "notice 8", 2 },
        { { QVariant::fromValue(Screen::settings) }, "settings", 1 },
        { {}, "", 0 },
    };
    for (const Step &step : steps) {
        path.setValues(step.path);
        EXPECT_EQ(stack->destinations().size(), step.depth);
        EXPECT_EQ(shownText(stack), step.shown);
    }

    // A screen below a changed value stays the same screen.
    path.setValues({ QVariant::fromValue(Screen::detail) });
    QWidget *detail = stack->currentWidget();
    // Appending above the detail screen leaves the screen below it as the same widget.
    path.append(QVariant::fromValue(NoticeNumber { 1 }));
    EXPECT_EQ(stack->destinations().first(), detail);

    // The stack popping a screen takes its value off the caller's path.
    stack->pop();
    EXPECT_EQ(path.values(), QList<QVariant> { QVariant::fromValue(Screen::detail) });
    EXPECT_EQ(stack->currentWidget(), detail);
    stack->pop();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(stack->currentWidget(), stack->root());
    // Popping at the root does nothing and leaves the path empty.
    stack->pop();
    EXPECT_TRUE(path.isEmpty());
}

TEST(NavigationRootLayoutTest, AValueWithoutADestinationShowsAnEmptyScreen)
{
    NavigationPath path;
    NavigationRootLayout layout(&path, background, false, contentWithDestinations);
    // A QString has no registered factory. It still pushes one screen, but that screen is not the
    // root and shows no label text.
    path.append(QVariant::fromValue(QString("unregistered")));
    ASSERT_EQ(layout.stack()->destinations().size(), 1);
    EXPECT_NE(layout.stack()->currentWidget(), layout.stack()->root());
    EXPECT_EQ(shownText(layout.stack()), "");
}

TEST(NavigationLayoutTest, ContentFillsItsOwnStack)
{
    int builds = 0;
    // This layout takes no path; it owns one, reachable through path().
    NavigationLayout layout(background, false, [&] {
        ++builds;
        auto *content = new QWidget;
        NavigationDestinations::of(content)->add<Screen>([](Screen) { return new QLabel("detail"); });
        return content;
    });
    layout.setContentsMargins(0, 28, 0, 0);
    layout.resize(400, 300);
    layout.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(layout.path()->isEmpty());
    // Here the content fills its stack rather than sitting centred at a fixed size.
    EXPECT_EQ(layout.content()->size(), layout.stack()->size());
    // The background covers the safe area whatever the flag says.
    EXPECT_EQ(layout.grab().toImage().pixelColor(200, 10), background);

    // A screen inside pushes onto the layout's own path.
    auto *button = new QWidget(layout.content());
    // enclosing() walks up from any widget inside the content to the stack that holds it.
    NavigationStack *stack = NavigationStack::enclosing(button);
    ASSERT_EQ(stack, layout.stack());
    // Pushing through the stack appends the value to the layout's own path.
    stack->push(QVariant::fromValue(Screen::detail));
    EXPECT_EQ(layout.path()->count(), 1);
    EXPECT_EQ(shownText(stack), "detail");
}
