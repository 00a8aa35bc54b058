/*
 * Tests windowMinSize, onWindow and WindowController against real, shown top-level widgets.
 * HostWindow stands in for the application's root view: a 200×150 window whose layout holds one
 * content widget at a time and deletes the previous one on each setContent. The hooks hand the
 * window over through queued events, so every test calls settle() before checking. A check made
 * before settle() sees the window unchanged. The WindowController tests build windows with chosen
 * flags and compare the flags before and after restyling.
 */
#include "design/window/WindowAccessor.h"
#include "design/window/WindowController.h"
#include "tests/design/support/QtPrinters.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace kx::design;
using namespace std::chrono_literals;

namespace {

/// Lets queued hand-overs run.
void settle()
{
    // Three passes of processEvents, so that events posted while earlier ones are handled also run
    // before the test checks.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

/// A shown window whose content can be switched, like the application's root view.
struct HostWindow {
    HostWindow()
    {
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(200, 150);
        window.show();
    }

    // current is a QPointer, so content already deleted elsewhere reads as null and is not deleted
    // twice.
    QWidget *setContent(QWidget *content)
    {
        if (current)
            delete current;
        current = content;
        layout->addWidget(content);
        return content;
    }

    QWidget window;
    QVBoxLayout *layout;
    // Becomes null by itself when the content is destroyed, as in the deleted case below.
    QPointer<QWidget> current;
};

} // namespace

// The size stays 200×150 until settle(), then becomes exactly 630×612. A later manual resize to
// 800×700 survives an update() of the content, so the size is applied once per content.
TEST(WindowAccessorTest, MinimumSizeSetsTheWindowsContentSizeOnce)
{
    HostWindow host;
    QWidget *content = host.setContent(windowMinSize(new QWidget, 630, 612));
    EXPECT_EQ(host.window.size(), QSize(200, 150)) << "the hand-over waits for the event loop";
    settle();
    EXPECT_EQ(host.window.size(), QSize(630, 612));
    EXPECT_GE(content->width(), 630);
    EXPECT_GE(content->height(), 612);

    // A later resize by other means is kept.
    host.window.resize(800, 700);
    content->update();
    settle();
    EXPECT_EQ(host.window.size(), QSize(800, 700));
}

// Going from 630×612 down to 400×500 and back to 630×612 resizes the window every time, even for a
// size it had before.
TEST(WindowAccessorTest, EachNewContentSizesTheWindowAgain)
{
    HostWindow host;
    const QSize sizes[] = { { 630, 612 }, { 400, 500 }, { 630, 612 } };
    for (const QSize &size : sizes) {
        host.setContent(windowMinSize(new QWidget, size.width(), size.height()));
        settle();
        EXPECT_EQ(host.window.size(), size);
    }
}

// The callback must run exactly once, with the host window, and only when the view ends up in a
// window and stays alive. Deleting the view, detaching it or never adding it gives 0 calls.
// detached owns parentless views so each iteration frees them.
TEST(WindowAccessorTest, CallbackRunsOnceOnlyForAViewThatIsStillInAWindow)
{
    enum Fate { stays, deleted, removedFromWindow, neverInAWindow };
    struct Case {
        Fate fate;
        int calls;
    };
    const Case cases[] = { { stays, 1 }, { deleted, 0 }, { removedFromWindow, 0 }, { neverInAWindow, 0 } };
    for (const Case &c : cases) {
        HostWindow host;
        int calls = 0;
        QWidget *seen = nullptr;
        auto *view = new QWidget;
        // Captures this iteration's locals by reference; it only counts calls and records the
        // window it was given.
        onWindow(view, [&](QWidget *window) {
            ++calls;
            seen = window;
        });
        std::unique_ptr<QWidget> detached;
        switch (c.fate) {
        case stays:
            host.setContent(view);
            break;
        case deleted:
            host.setContent(view);
            delete view;
            break;
        case removedFromWindow:
            host.setContent(view);
            // The parent is removed before settle(), so the queued hand-over finds the view
            // outside any window.
            view->setParent(nullptr);
            detached.reset(view);
            break;
        case neverInAWindow:
            detached.reset(view);
            break;
        }
        settle();
        // After the first hand-over, neither update() nor resize() may call back again, so calls
        // stays at 1.
        if (c.fate == stays) {
            // Updates of the view do not hand the window over again.
            view->update();
            view->resize(50, 50);
            settle();
            EXPECT_EQ(seen, &host.window);
        }
        EXPECT_EQ(calls, c.calls) << "fate " << int(c.fate);
    }
}

// configureWindowLayout is called on a view inside the second window, yet the assert pins
// firstWindow() to first. Only first gets close and minimise buttons, no maximise button and no
// title hint. It also stays visible and keeps its title.
TEST(WindowControllerTest, RestylesTheApplicationsFirstWindow)
{
    QWidget first;
    first.setWindowTitle("first");
    first.show();
    QWidget second;
    second.setWindowTitle("second");
    second.show();
    ASSERT_EQ(WindowController::firstWindow(), &first);

    auto *view = new QWidget(&second);
    configureWindowLayout(view);
    settle();

    const Qt::WindowFlags flags = first.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The native window handle must carry the same flags as the widget.
    EXPECT_EQ(first.windowHandle()->flags(), flags);
    EXPECT_TRUE(first.isVisible()) << "restyling does not hide the window";
    EXPECT_FALSE(flags.testFlag(Qt::WindowTitleHint)) << "no title in the decoration";
    EXPECT_EQ(first.windowTitle(), "first") << "an empty title would show the application's name";
    EXPECT_EQ(second.windowTitle(), "second");
    EXPECT_FALSE(second.windowFlags().testFlag(Qt::CustomizeWindowHint));
}

// The maximise button is dropped only when close, minimise and maximise all apply, as with plain
// Qt::Window or when all three are stated. With only a close button, or for a dialog or tool, the
// three button flags stay as they were.
TEST(WindowControllerTest, ButtonsChangeOnlyWhenAllThreeExist)
{
    const Qt::WindowFlags buttons
        = Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    struct Case {
        Qt::WindowFlags flags;
        bool changed;
        bool titled;
    };
    const Case cases[] = {
        { Qt::Window, true, false },
        { Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
            true, false },
        { Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint, false, false },
        { Qt::Dialog, false, true },
        { Qt::Tool, false, true },
    };
    for (const Case &c : cases) {
        QWidget window(nullptr, c.flags);
        window.setWindowTitle("title");
        const Qt::WindowFlags before = window.windowFlags();
        WindowController::restyle(&window);
        if (c.changed)
            EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) << int(c.flags);
        else
            EXPECT_EQ(window.windowFlags() & buttons, before & buttons) << int(c.flags);
        // Title-hint removal is checked only for cases that are not titled; every case must keep
        // its window title.
        if (!c.titled)
            EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowTitleHint)) << int(c.flags);
        EXPECT_EQ(window.windowTitle(), "title") << "the window keeps its name";
    }
}
