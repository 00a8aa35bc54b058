/*
 * Drives DesignButton with synthetic enter, leave, press and release events and checks which of
 * its looks is shown, where a larger look is placed, and how a basic style fades the label while
 * pressed. Each test builds fixed-size plain widgets as looks through box and sends events through
 * act. It then reads shownLook, lookGeometry or labelOpacity after each step. The opacity test
 * also spins a local event loop with wait, so the animation can run between checks.
 */
#include "design/button/DesignButton.h"
#include "tests/design/support/QtPrinters.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// Returns a new widget with no parent, fixed at w by h, so every look has a known size against
// which placement and the button's own size can be checked.
QWidget *box(int w, int h)
{
    auto *view = new QWidget;
    view->setFixedSize(w, h);
    return view;
}

// Blocks for about ms milliseconds by running a local event loop that a single-shot timer quits,
// so timers and animations on the button advance meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

enum class Step { enter, leave, press, release };

// Sends one event straight to the button, without the real pointer, aimed at its centre with the
// matching global point. Press reports the left button held; release reports no button held, as a
// real release does.
void act(DesignButton &button, Step step)
{
    // Centre in local coordinates, e.g. (50, 20) for a 100 by 40 button.
    const QPointF at(button.width() / 2.0, button.height() / 2.0);
    const QPointF global = button.mapToGlobal(at);
    switch (step) {
    case Step::enter: {
        QEnterEvent event(at, at, global);
        QApplication::sendEvent(&button, &event);
        break;
    }
    case Step::leave: {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&button, &event);
        break;
    }
    case Step::press: {
        QMouseEvent event(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
        break;
    }
    case Step::release: {
        QMouseEvent event(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
        break;
    }
    }
}

} // namespace

// Each case lists steps and the look expected after each. With a hover view, hovering outranks
// pressing, so a press while hovered still shows hover; without one, the press view shows. The
// third case presses with no enter, so the button is not hovered and the press view shows even
// though a hover view exists.
TEST(StatusButtonStyleTest, LooksFollowPointerAndPressWithHoverWinning)
{
    enum Look { label, press, hover };
    const struct {
        const char *name;
        bool withHover;
        QList<std::pair<Step, Look>> steps;
    } cases[] = {
        { "no hover view", false,
            { { Step::enter, label }, { Step::press, press }, { Step::release, label }, { Step::leave, label } } },
        { "hover view", true,
            { { Step::enter, hover }, { Step::press, hover }, { Step::release, hover }, { Step::leave, label } } },
        { "press without pointer tracking", true, { { Step::press, press }, { Step::release, label } } },
    };
    for (const auto &c : cases) {
        DesignButton button(box(100, 40));
        StatusButtonStyle style([] { return box(100, 40); },
            c.withHover ? StatusButtonStyle::Look([] { return box(100, 40); }) : StatusButtonStyle::Look());
        button.setStyle(style);
        button.resize(button.sizeHint());
        button.show();
        int clicks = 0;
        QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
        for (const auto &[step, expected] : c.steps) {
            act(button, step);
            QWidget *shown = button.shownLook();
            // Anything that is neither label nor hover view is counted as press, which is why the
            // next assertion first confirms the shown widget is one of the three.
            const Look look = shown == button.label() ? label : shown == button.hoverView() ? hover : press;
            ASSERT_TRUE(shown == button.label() || shown == button.hoverView() || shown == button.pressView());
            EXPECT_EQ(look, expected) << c.name << " after step " << int(step);
            EXPECT_TRUE(shown->isVisible()) << c.name;
        }
        // Every case has exactly one press followed by a release over the button, so exactly one
        // click is expected.
        EXPECT_EQ(clicks, 1) << c.name;
        // Resizing to sizeHint keeps the label's 100 by 40 even when other looks are installed.
        EXPECT_EQ(button.size(), QSize(100, 40)) << c.name;
    }
}

TEST(StatusButtonStyleTest, LargerLookIsCentredAndTheButtonKeepsTheLabelSize)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new DesignButton(box(100, 40));
    layout->addWidget(button);
    layout->addStretch();
    // The style is given to the window, not the button; the assertion after the press fails if it
    // does not reach the button inside the layout.
    statusButtonStyle(&window, StatusButtonStyle([] { return box(120, 60); }));
    window.show();
    act(*button, Step::press);
    QWidget *look = button->shownLook();
    // On failure, prints whether the button is down and its size, to tell a missed press from a
    // layout problem.
    ASSERT_NE(look, button->label()) << button->isDown() << " " << button->width() << "x" << button->height();
    EXPECT_EQ(button->size(), QSize(100, 40));
    // A 120 by 60 look over a 100 by 40 label overhangs by (120 − 100) / 2 = 10 and (60 − 40) / 2
    // = 10 on each side, hence (−10, −10, 120, 60) in button coordinates.
    EXPECT_EQ(button->lookGeometry(look), QRect(-10, -10, 120, 60));
    // Confirms the look really sits there in the window, not only in what lookGeometry reports.
    EXPECT_EQ(look->mapTo(&window, QPoint()), button->mapTo(&window, QPoint(-10, -10)));
    act(*button, Step::release);
}

TEST(BasicButtonStyleTest, LabelDimsWhilePressed)
{
    DesignButton button(box(100, 40));
    button.setStyle(BasicButtonStyle { Animation::easeInOut(1.0) });
    button.resize(button.sizeHint());
    button.show();
    EXPECT_EQ(button.labelOpacity(), 1.0);
    act(button, Step::press);
    // Right after the press the opacity has not yet reached pressedOpacity, showing that the
    // change is animated rather than instant.
    EXPECT_GT(button.labelOpacity(), BasicButtonStyle::pressedOpacity) << "the change animates";
    // 250 ms is expected to be enough for the animation to settle; EXPECT_DOUBLE_EQ then demands
    // the exact end value.
    wait(250);
    EXPECT_DOUBLE_EQ(button.labelOpacity(), BasicButtonStyle::pressedOpacity);
    act(button, Step::release);
    wait(250);
    EXPECT_DOUBLE_EQ(button.labelOpacity(), 1.0);
}
