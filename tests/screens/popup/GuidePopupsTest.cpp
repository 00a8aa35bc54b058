// The two guides: a message over a full-width framed box of centred rows.
#include "screens/popup/GuidePopups.h"

#include "design/text/StyledText.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "theme/token/Theme.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// Holds a view at the top of a window of the given width and 400 high, with a stretch taking the
// rest, so the view keeps its own height; the window is filled red so that grabbed pixels show
// where the view leaves its area unpainted.
struct Host {
    QWidget window;
    explicit Host(QWidget *view, int width)
    {
        registerDesignFonts();
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::red);
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        layout->addStretch(1);
        window.resize(width, 400);
        window.show();
        // Activating the layout at once sets every child's geometry, so the rectangles measured
        // next are final without spinning the event loop.
        window.layout()->activate();
    }
    // Maps the widget's origin into the window and keeps its size, so every rectangle in the tests
    // shares the window's coordinates.
    QRect in(const QWidget *w) const { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }
};

} // namespace

TEST(GuidePopupsTest, boxSpansTheWidthWithCentredRows)
{
    // `sysex` picks PopupLaunchSysex, otherwise PopupVPNResetFail; `rows` is how many centred rows
    // the guide must hold and `border` the frame colour expected at its edge.
    struct Case {
        const char *name;
        bool sysex;
        GuidePopupData data;
        int rows;
        QColor border;
    };
    // Horizontal padding 0 is why the box must span the full 240; `vertical` 12 is the gap checked
    // between the box edges and its first and last rows, and `spacing` 20 the gap checked between
    // message and box.
    const GuidePopupData base { .spacing = 20,
        .horizontal = 0,
        .vertical = 12,
        .background = Qt::white,
        .cornerRadius = 0,
        .color = theme::Color::gray70(),
        .iconSize = 6,
        .iconSpacing = 8 };
    GuidePopupData odd = base;
    odd.cornerRadius = 8;
    odd.color = Qt::green;
    GuidePopupData reset = base;
    reset.iconSpacing = 7;
    const Case cases[] = {
        { "launchSysex", true, base, 3, theme::Color::gray75() },
        // Whatever radius and colour it is given, the system-extension guide keeps its square gray-75 frame.
        { "launchSysex, other radius and colour", true, odd, 3, theme::Color::gray75() },
        { "resetFail", false, reset, 1, theme::Color::gray70() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches are cast to GuidePopup so the conditional has one type; the Host's layout
        // then parents the guide to its window.
        GuidePopup *guide = c.sysex ? static_cast<GuidePopup *>(new PopupLaunchSysex(c.data))
                                    : static_cast<GuidePopup *>(new PopupVPNResetFail(c.data));
        Host host(guide, 240);
        const QRect message = host.in(guide->message());
        const QRect box = host.in(guide->box());
        EXPECT_EQ(box.left(), 0);
        EXPECT_EQ(box.width(), 240);
        // QRect's bottom is inclusive, so the gap is top minus bottom minus one: a message ending
        // on row 39 and a box starting on row 60 leave 20 rows between.
        EXPECT_EQ(box.top() - message.bottom() - 1, 20);
        ASSERT_EQ(guide->rows().size(), c.rows);
        EXPECT_EQ(host.in(guide->rows().first()).top(), box.top() + 12);
        EXPECT_EQ(host.in(guide->rows().last()).bottom(), box.bottom() - 12);
        for (QWidget *row : guide->rows())
            EXPECT_NEAR(host.in(row).center().x(), box.center().x(), 1);
        // The message wraps onto centred lines within the width.
        for (const QRectF &line : guide->message()->lineRects())
            EXPECT_NEAR(line.center().x(), 120, 1);
        const QImage shot = grabImage(&host.window);
        EXPECT_TRUE(near(shot.pixelColor(box.left(), box.center().y()), c.border, 2));
        // Sampling the very corner pixel tells a square frame from a rounded one, whose corner
        // would show the red window.
        EXPECT_TRUE(near(shot.pixelColor(box.left(), box.top()), c.border, 2)) << "square corner";
        // Three pixels in on both axes lies past the frame, on the guide's white background.
        EXPECT_TRUE(near(shot.pixelColor(box.left() + 3, box.top() + 3), Qt::white, 1));
    }
}

TEST(GuidePopupsTest, resetGuideRoundsItsFillAndBorderTogether)
{
    // Unlike the first test, this one gives a horizontal padding and a corner radius, both 10, so
    // the rows must be inset and the corners cut.
    GuidePopupData data { .spacing = 20,
        .horizontal = 10,
        .vertical = 12,
        .background = Qt::white,
        .cornerRadius = 10,
        .color = theme::Color::gray70(),
        .iconSize = 6,
        .iconSpacing = 7 };
    auto *guide = new PopupVPNResetFail(data);
    Host host(guide, 240);
    const QRect box = host.in(guide->box());
    EXPECT_EQ(box.width(), 240) << "the reset guide pads inside its box";
    EXPECT_GE(host.in(guide->rows().first()).left(), box.left() + 10);
    const QImage shot = grabImage(&host.window);
    // The corner outside the rounding shows what lies under the box; the edge midway is the border.
    EXPECT_TRUE(near(shot.pixelColor(box.left(), box.top()), Qt::red, 2));
    // The tolerance here is 30, wider than the 2 used for the square frames.
    EXPECT_TRUE(near(shot.pixelColor(box.left(), box.center().y()), theme::Color::gray70(), 30));
}
