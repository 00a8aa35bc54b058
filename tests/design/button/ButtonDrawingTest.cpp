// Buttons as they are drawn: grabs of real layouts, cards with shadows and fading looks.
#include "design/button/DesignButton.h"
#include "design/scroll/ShadowData.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/QtPrinters.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// Distinct colours, so the look drawn at a pixel tells which widget painted it.
const QColor white(255, 255, 255);
const QColor blue(0x2F, 0x6B, 0xFF);
const QColor navy(0x10, 0x2A, 0x80);
const QColor green(0x20, 0xA0, 0x50);
const QColor cardColour(0xF4, 0xF4, 0xF4);

/// A label the way the box labels behave: it takes the full width offered, its natural width is
/// that of its text only.
class Swatch : public QWidget {
public:
    // The default natural height of 50 equals the button height the full-width test expects.
    explicit Swatch(QColor colour, QSize natural = QSize(37, 50))
        : m_colour(colour)
        , m_natural(natural)
    {
        // A layout stretches the swatch across the width it offers but keeps it at its hint's
        // height.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return m_natural; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
    QSize m_natural;
};

/// A popup card: an opaque rounded box.
class Card : public QWidget {
public:
    explicit Card(QWidget *parent)
        : QWidget(parent)
    {
        // The same rectangle is left out when the shadow test counts shaded pixels.
        setGeometry(60, 40, 180, 110);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, cardColour);
    }
};

// Runs a local event loop for `ms` milliseconds, so timers, animations and repaints go on
// meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

enum class Step { enter, leave, press, release };

// Sends the event straight to the button at its centre; a release carries no held buttons, unlike
// a press.
void act(DesignButton &button, Step step)
{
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
    case Step::press:
    case Step::release: {
        const bool press = step == Step::press;
        QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
            press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
        break;
    }
    }
}

// A filled white window of fixed size, so every pixel nothing drew on is exactly white, which
// `drawnArea` relies on.
QWidget *whiteWindow(QSize size)
{
    auto *window = new QWidget;
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, white);
    window->setPalette(palette);
    window->setFixedSize(size);
    return window;
}

/// The smallest rectangle holding every pixel of `image` that is not `background`.
QRect drawnArea(const QImage &image, QColor background)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels within a tolerance of 2 count as background; with none found, the result
            // stays an empty QRect.
            if (!near(image.pixelColor(x, y), background, 2))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Readable colour and point text for failure messages.
std::string text(QColor c)
{
    return c.name(QColor::HexArgb).toStdString();
}

std::string text(QPoint p)
{
    return std::to_string(p.x()) + "," + std::to_string(p.y());
}

QColor centreOf(const QImage &image, const QRect &area)
{
    return image.pixelColor(area.center());
}

} // namespace

TEST(ButtonDrawingTest, FullWidthButtonKeepsItsGeometryInEveryLook)
{
    // A 338 x 50 "로그인" button whose label, press and hover looks are as wide as their text alone.
    struct Case {
        const char *name;
        QList<Step> steps;
        QColor colour;
    };
    // The press look's natural width is 28 and the others' 37, yet every look must fill the 338 x
    // 50 button. A hover look wins over a press look, and a full enter, press, release and leave
    // returns to the label.
    const Case cases[] = {
        { "normal", {}, blue },
        { "hover", { Step::enter }, green },
        { "press", { Step::press }, navy },
        { "press and hover", { Step::enter, Step::press }, green },
        { "released", { Step::enter, Step::press, Step::release, Step::leave }, blue },
    };
    for (const Case &c : cases) {
        // A new window for each case, so no hover or press state carries over.
        std::unique_ptr<QWidget> window(whiteWindow(QSize(338, 120)));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *button = new DesignButton(new Swatch(blue));
        layout->addWidget(button);
        // The stretch keeps the button at its own 50 px height at the top.
        layout->addStretch();
        button->setStyle(
            StatusButtonStyle([] { return new Swatch(navy, QSize(28, 50)); }, [] { return new Swatch(green); }));
        window->show();
        for (Step step : c.steps)
            act(*button, step);
        const QImage picture = grabImage(window.get());
        const QRect area = drawnArea(picture, white);
        // Drawn area and geometry both equal to the button rectangle means nothing is drawn
        // outside it and nothing of it is left unpainted.
        EXPECT_EQ(area, QRect(0, 0, 338, 50)) << c.name;
        EXPECT_EQ(button->geometry(), QRect(0, 0, 338, 50)) << c.name;
        EXPECT_TRUE(near(centreOf(picture, area), c.colour, 2)) << c.name << ": " << text(centreOf(picture, area));
        EXPECT_TRUE(near(picture.pixelColor(1, 1), c.colour, 2)) << c.name << ": the look reaches the corner";
    }
}

TEST(ButtonDrawingTest, ButtonsInsideAShadowedCardAreDrawnInPlace)
{
    // Both styles, pressed (the label dimmed or a look fading in), in cards with a visible and a
    // clear shadow.
    struct Case {
        const char *name;
        bool basic;
        QColor shadowColour;
    };
    const Case cases[] = {
        { "dimmed label, visible shadow", true, QColor(0, 0, 0, 90) },
        { "fading look, visible shadow", false, QColor(0, 0, 0, 90) },
        { "dimmed label, clear shadow", true, QColor(0, 0, 0, 0) },
        { "fading look, clear shadow", false, QColor(0, 0, 0, 0) },
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> window(whiteWindow(QSize(300, 200)));
        auto *card = new Card(window.get());
        // The shadow's colour, blur radius and x, y offsets, in that order.
        shadow(card, ShadowData { c.shadowColour, 16, 0, 6 });
        auto *button = new DesignButton(new Swatch(blue), card);
        button->setGeometry(20, 30, 140, 44);
        if (c.basic)
            button->setStyle(BasicButtonStyle { Animation::easeInOut(1.0) });
        else
            button->setStyle(StatusButtonStyle([] { return new Swatch(navy); }, {}, Animation::linear(10.0)));
        window->show();
        act(*button, Step::press);
        // Lets the press begin to show: a dimmed label for the basic style, a fading-in look for
        // the other.
        wait(150);
        const QImage picture = grabImage(window.get());
        // The button's rectangle in window coordinates, mapped through the card it sits on.
        const QRect drawn(card->mapTo(window.get(), button->geometry().topLeft()), button->size());
        // The button fills its own place, nothing of it lies beside it on the card.
        const QColor inside = picture.pixelColor(drawn.center());
        EXPECT_FALSE(near(inside, cardColour, 20)) << c.name << ": " << text(inside);
        // Both the blue label and the navy look have far more blue than red, so a centre of card
        // grey or a mix with the card fails this.
        EXPECT_GT(inside.blue(), inside.red() + 60) << c.name << ": " << text(inside);
        for (QPoint corner : { drawn.topLeft(), drawn.bottomRight() })
            EXPECT_GT(picture.pixelColor(corner).blue(), picture.pixelColor(corner).red() + 40) << c.name;
        // Three pixels outside the button's corners the card must show unchanged, within a
        // tolerance of 1.
        for (QPoint beside : { drawn.topLeft() - QPoint(3, 3), drawn.bottomRight() + QPoint(3, 3) })
            EXPECT_TRUE(near(picture.pixelColor(beside), cardColour, 1)) << c.name << " at " << text(beside);
        act(*button, Step::release);
    }
}

// Compares the shadow painted by `shadow()` with Qt's drop shadow effect for the same colour,
// radius and offsets, including a radius of 0.
TEST(ButtonDrawingTest, SelfPaintedShadowMatchesTheDropShadowEffect)
{
    struct Case {
        ShadowData data;
    };
    const Case cases[] = {
        { { QColor(0, 0, 0, 90), 16, 0, 6 } },
        { { QColor(0x20, 0x40, 0xC0, 160), 5, 3, -2 } },
        { { QColor(0, 0, 0, 60), 0, 4, 4 } },
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> ours(whiteWindow(QSize(300, 200)));
        shadow(new Card(ours.get()), c.data);
        std::unique_ptr<QWidget> reference(whiteWindow(QSize(300, 200)));
        auto *effect = new QGraphicsDropShadowEffect;
        effect->setColor(c.data.color);
        effect->setBlurRadius(c.data.radius);
        effect->setOffset(c.data.x, c.data.y);
        (new Card(reference.get()))->setGraphicsEffect(effect);
        ours->show();
        reference->show();
        const QImage a = grabImage(ours.get());
        const QImage b = grabImage(reference.get());
        int worst = 0;
        QPoint at;
        int shaded = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                const int diff = std::max(
                    { std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue()) });
                if (diff > worst) {
                    worst = diff;
                    at = QPoint(x, y);
                }
                // Counts reference pixels outside the card that are not white, so a reference with
                // no visible shadow cannot pass as a match.
                if (!near(q, white, 2) && !QRect(60, 40, 180, 110).contains(x, y))
                    ++shaded;
            }
        }
        EXPECT_GT(shaded, 300) << "the reference shows a shadow";
        // No channel of any pixel may differ by more than 2 between the two.
        EXPECT_LE(worst, 2) << "radius " << c.data.radius << " at " << text(at);
    }
}

TEST(ButtonDrawingTest, ALookFadesInOverTheOneBeforeItWithoutFlashing)
{
    // 60 ms after the pointer leaves, the button shows a mix of its hover look and its label,
    // never the window behind it.
    std::unique_ptr<QWidget> window(whiteWindow(QSize(200, 80)));
    auto *button = new DesignButton(new Swatch(blue), window.get());
    button->setGeometry(0, 0, 200, 50);
    button->setStyle(StatusButtonStyle(
        [] { return new Swatch(navy); }, [] { return new Swatch(navy); }, Animation::easeInOut(0.25)));
    window->show();
    act(*button, Step::enter);
    // 400 ms is longer than the 0.25 s fade, so the hover look has fully come in.
    wait(400);
    ASSERT_TRUE(near(grabImage(window.get()).pixelColor(100, 25), navy, 2));
    act(*button, Step::leave);
    wait(60);
    const QColor sample = grabImage(window.get()).pixelColor(100, 25);
    // Each channel must lie between navy's and blue's, within 2: red, for example, must lie
    // between 14 and 49, so white (255) fails.
    for (auto channel : { &QColor::red, &QColor::green, &QColor::blue }) {
        const int low = std::min((navy.*channel)(), (blue.*channel)());
        const int high = std::max((navy.*channel)(), (blue.*channel)());
        EXPECT_GE((sample.*channel)(), low - 2) << text(sample);
        EXPECT_LE((sample.*channel)(), high + 2) << text(sample);
    }
    wait(400);
    EXPECT_TRUE(near(grabImage(window.get()).pixelColor(100, 25), blue, 2));
}

// The 120 x 60 look is centred on the 100 x 40 button at (60, 50): the centre is (110, 70), so it
// covers QRect(50, 40, 120, 60).
TEST(ButtonDrawingTest, ALookLargerThanItsButtonOverflowsIt)
{
    std::unique_ptr<QWidget> window(whiteWindow(QSize(240, 160)));
    auto *button = new DesignButton(new Swatch(blue), window.get());
    button->setGeometry(60, 50, 100, 40);
    button->setStyle(StatusButtonStyle([] {
        auto *look = new Swatch(navy);
        look->setFixedSize(120, 60);
        return look;
    }));
    window->show();
    act(*button, Step::press);
    QCoreApplication::processEvents();
    const QImage pressed = grabImage(window.get());
    EXPECT_EQ(drawnArea(pressed, white), QRect(50, 40, 120, 60)) << "centred on the button, not cut off";
    EXPECT_TRUE(near(pressed.pixelColor(52, 42), navy, 2));
    EXPECT_EQ(button->geometry(), QRect(60, 50, 100, 40)) << "the button keeps its size";
    act(*button, Step::release);
    EXPECT_EQ(drawnArea(grabImage(window.get()), white), QRect(60, 50, 100, 40));
    // Clicks still reach the button through the overflowing look.
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    // After the release, the topmost widget at the button's centre is its label.
    QWidget *under = window->childAt(100, 70);
    EXPECT_EQ(under, button->label());
    button->move(20, 20);
    act(*button, Step::press);
    QCoreApplication::processEvents();
    // After the move to (20, 20), the centre is (70, 40), so the look covers QRect(10, 10, 120,
    // 60).
    EXPECT_EQ(drawnArea(grabImage(window.get()), white), QRect(10, 10, 120, 60)) << "the overflow follows the button";
    act(*button, Step::release);
    EXPECT_EQ(clicks, 1);
}

// A style set on a view reaches buttons added to it later, including one inside a part built on
// its own and added afterwards.
TEST(ButtonDrawingTest, StylesReachButtonsAddedLater)
{
    QWidget view;
    auto *layout = new QVBoxLayout(&view);
    statusButtonStyle(&view, StatusButtonStyle([] { return new Swatch(navy); }));
    auto *added = new DesignButton(new Swatch(blue));
    layout->addWidget(added);
    auto *direct = new DesignButton(new Swatch(blue));
    direct->setStyle(BasicButtonStyle {});
    layout->addWidget(direct);
    // A part of a screen built on its own and put into the styled view afterwards.
    auto *part = new QWidget;
    auto *inPart = new DesignButton(new Swatch(blue), part);
    layout->addWidget(part);
    view.show();
    EXPECT_NE(added->pressView(), nullptr);
    EXPECT_NE(inPart->pressView(), nullptr);
    // A button given its own basic style has no press view; the view's style does not replace it.
    EXPECT_EQ(direct->pressView(), nullptr) << "a style set on the button itself stays";
}
