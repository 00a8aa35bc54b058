/*
 * Checks that destination() ties a presented flag on a trigger widget to a navigation stack.
 * Setting the flag pushes the screen built by the factory; popping the stack or clearing the flag
 * undoes the push. StackFixture wires a path, a stack rooted at a widget that holds the trigger,
 * and a count of factory calls. The last case checks how a screen is marked as hiding the
 * navigation bar.
 */
#include "design/layout/Destination.h"

#include "design/layout/NavigationPath.h"
#include "design/layout/NavigationStack.h"
#include "design/shape/HiddenNavigationBar.h"
#include "design/shape/LazyView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

struct StackFixture {
    NavigationPath path;
    QWidget *root = new QWidget;
    QWidget *trigger = new QWidget(root);
    NavigationStack stack { &path, root };
    PresentedFlag flag;
    int builds = 0;

    StackFixture()
    {
        // The factory runs once, at registration, as the first case expects; each call is counted
        // in builds.
        destination(trigger, &flag, [this] {
            ++builds;
            return hiddenNavigationBarStyle(new QLabel(QStringLiteral("detail")));
        });
        stack.resize(200, 100);
        stack.show();
    }

    // The top destination is a LazyView wrapping the built screen. Returns null when the stack is
    // empty or the top is not that shape.
    QLabel *shownDetail()
    {
        if (stack.destinations().isEmpty())
            return nullptr;
        auto *lazy = qobject_cast<LazyView *>(stack.destinations().last());
        return lazy ? qobject_cast<QLabel *>(lazy->content()) : nullptr;
    }
};

} // namespace

TEST(DestinationTest, FlagPushesTheScreenBuiltOnceAndPopWritesTheFlagBack)
{
    StackFixture f;
    EXPECT_EQ(f.builds, 1) << "the screen is built when the destination is registered";
    EXPECT_TRUE(f.path.isEmpty());

    f.flag.setValue(true);
    ASSERT_EQ(f.path.count(), 1);
    QLabel *detail = f.shownDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text(), "detail");
    EXPECT_EQ(f.builds, 1) << "showing reuses the ready screen";
    EXPECT_TRUE(hidesNavigationBar(detail));

    // Popping the stack must write false back into the flag and empty the path.
    f.stack.pop();
    EXPECT_FALSE(f.flag.value()) << "popping the destination clears its flag";
    EXPECT_TRUE(f.path.isEmpty());
}

TEST(DestinationTest, ClearingTheFlagPopsAndPresentingAgainWorksAfterTheScreenIsGone)
{
    StackFixture f;
    f.flag.setValue(true);
    ASSERT_EQ(f.path.count(), 1);
    f.flag.setValue(false);
    EXPECT_TRUE(f.path.isEmpty());

    // The popped screen is deleted later; presenting again must not reach a dead widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Running the deferred deletes first means the earlier screen is really gone before the flag
    // is set again.
    f.flag.setValue(true);
    ASSERT_NE(f.shownDetail(), nullptr);
    EXPECT_EQ(f.shownDetail()->text(), "detail");
}

// Leaving the inner scope destroys the fixture. The screen built for a destination that was never
// pushed must be freed too, not leaked.
TEST(DestinationTest, AScreenNeverPushedGoesWithItsView)
{
    QPointer<QWidget> never;
    QPointer<QWidget> shown;
    {
        StackFixture f;
        QWidget *other = new QWidget(f.root);
        PresentedFlag otherFlag;
        // Storing the built screen in a QPointer lets the check after the scope see whether it was
        // deleted.
        destination(other, &otherFlag, [&] { return never = new QLabel(QStringLiteral("never shown")); });
        f.flag.setValue(true);
        shown = f.shownDetail();
        ASSERT_TRUE(never && shown);
    }
    EXPECT_TRUE(never.isNull()) << "the screen built for a destination never pushed is freed";
    EXPECT_TRUE(shown.isNull());
}

TEST(HiddenNavigationBarTest, MarksEmptyTitleAndHiddenBackButton)
{
    QWidget plain;
    EXPECT_FALSE(hidesNavigationBar(&plain));
    plain.setProperty(HiddenNavigationBar::titleProperty, QStringLiteral("Title"));
    plain.setProperty(HiddenNavigationBar::backButtonHiddenProperty, true);
    // A title plus a hidden back button set by hand does not count; only the style call below
    // marks the widget.
    EXPECT_FALSE(hidesNavigationBar(&plain));
    hiddenNavigationBarStyle(&plain);
    EXPECT_TRUE(hidesNavigationBar(&plain));
}
