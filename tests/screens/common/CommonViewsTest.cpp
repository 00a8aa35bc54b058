/*
 * Lays the shared screen widgets out in offscreen windows and checks their geometry, colours and
 * behaviour. Each view goes into a Host, a margin-free layout, so it fills a window of a known
 * size; inWindow then gives its place in window coordinates. DotIndicator's timer is checked
 * against showing and hiding, and NetworkErrorView, the title bars and the root backdrop are
 * checked for position and spacing. Pixels read from grabbed images check colours and how far the
 * drawing reaches.
 */
#include "design/button/DesignButton.h"
#include "design/text/StyledText.h"
#include "screens/common/DotIndicator.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/common/RootBackground.h"
#include "screens/common/TitleViews.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "theme/token/Theme.h"

#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// A host window of a given size holding `view` in a layout, shown offscreen.
struct Host {
    QWidget window;
    // Fonts are registered before the layout runs, so text sizes come from the design fonts.
    // Activating the layout after show gives settled geometry before any measurement.
    explicit Host(QWidget *view, QSize size = { 400, 300 })
    {
        registerDesignFonts();
        auto *layout = new QVBoxLayout(&window);
        // Zero margins let the view take the whole window, so window coordinates match the view's
        // own layout.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(size);
        window.show();
        window.layout()->activate();
    }
};

// The view's own size, placed at its top-left corner mapped into the window.
QRect inWindow(QWidget *view, const QWidget &window)
{
    return QRect(view->mapTo(&window, QPoint(0, 0)), view->size());
}

} // namespace

// The timer exists only while the indicator is shown. Each timeout moves the enlarged dot one
// place, and it wraps after the fourth dot: 0, then 1, 2, 3, 0, 1.
TEST(DotIndicatorTest, movesTheEnlargedDotOnlyWhileOnScreen)
{
    auto *indicator = new DotIndicator;
    EXPECT_EQ(indicator->activeIndex(), 0);
    EXPECT_EQ(indicator->timer(), nullptr);
    Host host(indicator);
    ASSERT_NE(indicator->timer(), nullptr);
    EXPECT_EQ(indicator->timer()->interval(), 280);
    EXPECT_TRUE(indicator->timer()->isActive());

    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        // A direct call emits timeout at once, so each step can be read without waiting out the
        // 280 ms interval.
        QMetaObject::invokeMethod(indicator->timer(), "timeout", Qt::DirectConnection);
        seen.push_back(indicator->activeIndex());
    }
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3, 0, 1 }));

    // A second start replaces the timer: one indicator never drives two.
    QTimer *first = indicator->timer();
    // Hiding drops the timer. Two shows in a row still leave only one timer among the direct
    // children.
    indicator->hide();
    EXPECT_EQ(indicator->timer(), nullptr);
    indicator->show();
    indicator->show();
    ASSERT_NE(indicator->timer(), nullptr);
    EXPECT_EQ(indicator->findChildren<QTimer *>(Qt::FindDirectChildrenOnly).size(), 1);
    (void)first;
    // Neither stop nor start resets the place.
    EXPECT_EQ(indicator->activeIndex(), 1);
    // Hiding the window that holds the indicator also stops it.
    host.window.hide();
    EXPECT_EQ(indicator->timer(), nullptr);
}

TEST(DotIndicatorTest, laysFourDotsOutInItsFrame)
{
    DotIndicator indicator;
    // The enlarged dot's scale is 1.2 and every other dot's is 0.9. Dot i's cell starts at 10 +
    // 14·i, which is 8 wide plus a gap of 6.
    EXPECT_EQ(indicator.size(), QSize(70, 28));
    // 4 dots of 8 with gaps of 6 = 50 wide, centred: 10 from the left, 10 from the top.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(indicator.dotRect(i), QRectF(10 + 14 * i, 10, 8, 8)) << i;
    EXPECT_EQ(DotIndicator::colors()[0], theme::Color::primaryMain());
    EXPECT_EQ(DotIndicator::colors()[3], QColor::fromRgbF(1.0f, 0.75f, 0.75f));
    EXPECT_DOUBLE_EQ(indicator.dotScale(0), 1.2);
    EXPECT_DOUBLE_EQ(indicator.dotScale(1), 0.9);

    // The enlarged dot 0 reaches past its 8-point cell (9.6 across), the others stay inside it.
    indicator.setAttribute(Qt::WA_DontShowOnScreen);
    const QImage image = grabImage(&indicator);
    // (14, 14) is the centre of dot 0: cell start 10 plus half of 8.
    EXPECT_TRUE(near(image.pixelColor(14, 14), theme::Color::primaryMain(), 12));
    // 14 + 28 is the centre of dot 2, which is two steps of 14 to the right.
    EXPECT_TRUE(near(image.pixelColor(14 + 28, 14), DotIndicator::colors()[2], 12));
    const QColor background = image.pixelColor(1, 1);
    // At 9.6 across around centre 14, dot 0 reaches up to about 9.2, so it covers part of row 9.
    // Dot 1 at 0.9 is 7.2 across and reaches only to 10.4, leaving row 9 as background.
    EXPECT_FALSE(near(image.pixelColor(14, 9), background, 12)) << "dot 0 reaches above its cell";
    EXPECT_TRUE(near(image.pixelColor(28, 9), background, 2)) << "dot 1 stays inside its cell";
}

TEST(NetworkErrorViewTest, sitsCentredInALargeArea)
{
    // The 20 is the gap between image and text, and the 60×60 is the image size, as the checks
    // below show.
    auto *view = new NetworkErrorView(20, { 60, 60 });
    Host host(view, { 400, 500 });
    const QRect image = inWindow(view->image(), host.window);
    const QRect text = inWindow(view->description(), host.window);
    EXPECT_EQ(image.size(), QSize(60, 60));
    // Centred in 400: left = (400 − 60) / 2 = 170, and QRect's centre is (170 + 229) / 2 = 199.
    EXPECT_EQ(image.center().x(), 199);
    // bottom() is inclusive, so the gap is the distance between rows minus 1.
    EXPECT_EQ(text.top() - image.bottom() - 1, 20);
    // The image and text block stand as far from the top as from the bottom.
    EXPECT_NEAR(image.top(), 500 - text.bottom() - 1, 1);
    // The two-line description wraps inside the width, each line centred.
    const QList<QRectF> lines = view->description()->lineRects();
    ASSERT_GE(lines.size(), 2);
    for (const QRectF &line : lines)
        EXPECT_NEAR(line.center().x(), view->description()->width() / 2.0, 1);
}

// The three texts sit edge to edge from x 0; only the second uses primary colour and bold. The
// refresh button ends at the last pixel, 369 of 370, and the divider lies 10 below it.
TEST(TitleViewsTest, listTitleReadsAsOnePhrase)
{
    int refreshed = 0;
    auto *bar = new ListTitleView(
        QStringLiteral("서브아이디"), QStringLiteral(" 3"), QStringLiteral("개"), [&] { ++refreshed; }, 24);
    Host host(bar, { 370, 60 });
    const QRect first = inWindow(bar->firstText(), host.window);
    const QRect second = inWindow(bar->secondText(), host.window);
    const QRect third = inWindow(bar->thirdText(), host.window);
    EXPECT_EQ(first.left(), 0);
    EXPECT_EQ(second.left(), first.right() + 1);
    EXPECT_EQ(third.left(), second.right() + 1);
    EXPECT_EQ(bar->secondText()->foreground(), theme::Color::primaryMain());
    EXPECT_EQ(bar->secondText()->fontStyle(), theme::Font::bold14());
    EXPECT_EQ(bar->thirdText()->fontStyle(), theme::Font::regular14());

    ASSERT_NE(bar->refreshButton(), nullptr);
    const QRect button = inWindow(bar->refreshButton(), host.window);
    EXPECT_EQ(button.size(), QSize(24, 24));
    EXPECT_EQ(button.right(), 369);
    const QRect divider = inWindow(bar->divider(), host.window);
    EXPECT_EQ(divider.height(), 1);
    EXPECT_EQ(divider.top() - button.bottom() - 1, 10);
    bar->refreshButton()->click();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(bar->refreshButton()->accessibleName(), QStringLiteral("새로고침"));

    // The circle is gray 60, the icon white, whatever the bar's other colours.
    const QImage image = grabImage(&host.window);
    EXPECT_TRUE(near(image.pixelColor(button.left() + 3, button.center().y()), theme::Color::gray60(), 20));
    EXPECT_TRUE(near(image.pixelColor(divider.left() + 5, divider.top()), theme::Color::gray60(), 4));

    // An empty refresh function gives no button, and the first text still starts at the left edge.
    auto *plain = new ListTitleView(QStringLiteral("공지사항"), QStringLiteral(" 0"), QStringLiteral("개"), {}, 24);
    Host other(plain, { 370, 60 });
    EXPECT_EQ(plain->refreshButton(), nullptr);
    EXPECT_EQ(inWindow(plain->firstText(), other.window).left(), 0);
}

// isShowPrev picks between a back button, which holds the arrow and title, and a plain bold title;
// the refresh button appears only when a function is given. Every case has a divider 10 below the
// row, running the full 370 width.
TEST(TitleViewsTest, navigationTitleBackButtonAndPlainTitle)
{
    struct Case {
        QString title;
        bool isShowPrev;
        bool withRefresh;
    };
    for (const Case &c : { Case { QStringLiteral("공지사항"), true, false },
             Case { QStringLiteral("설정"), false, false }, Case { QString(), true, true } }) {
        int dismissed = 0;
        int refreshed = 0;
        std::function<void()> refresh;
        if (c.withRefresh)
            refresh = [&] { ++refreshed; };
        auto *bar = new NavigationTitleView(c.title, c.isShowPrev, refresh, [&] { ++dismissed; });
        Host host(bar, { 370, 60 });
        EXPECT_EQ(bar->backButton() != nullptr, c.isShowPrev) << c.title.toStdString();
        EXPECT_EQ(bar->titleText() != nullptr, !c.isShowPrev) << c.title.toStdString();
        EXPECT_EQ(bar->refreshButton() != nullptr, c.withRefresh) << c.title.toStdString();
        if (bar->backButton()) {
            // The arrow (24) and the title belong to the button, at the leading edge.
            const QRect back = inWindow(bar->backButton(), host.window);
            EXPECT_EQ(back.left(), 0);
            EXPECT_GE(back.width(), 24);
            EXPECT_EQ(back.height(), 24);
            EXPECT_FALSE(bar->backButton()->accessibleName().isEmpty());
            bar->backButton()->click();
            EXPECT_EQ(dismissed, 1);
        } else {
            EXPECT_EQ(bar->titleText()->text(), c.title);
            EXPECT_EQ(bar->titleText()->fontStyle(), theme::Font::bold14());
        }
        if (bar->refreshButton()) {
            bar->refreshButton()->click();
            EXPECT_EQ(refreshed, 1);
            // Refresh never dismisses: dismissed keeps only the count from the back click.
            EXPECT_EQ(dismissed, c.isShowPrev ? 1 : 0);
        }
        const QRect row = inWindow(bar->row(), host.window);
        const QRect divider = inWindow(bar->divider(), host.window);
        EXPECT_EQ(divider.top() - row.bottom() - 1, 10);
        EXPECT_EQ(divider.width(), 370);
    }
}

// The content fills the root. The backdrop image covers the root fully, and any overflow is split
// evenly on both sides. Opaque corners show the backdrop is painted behind the content.
TEST(RootBackgroundTest, backdropFillsTheWindowBehindTheContent)
{
    auto *content = new QWidget;
    auto *root = rootBackground(content);
    Host host(root, { 630, 612 });
    EXPECT_EQ(content->geometry(), QRect(0, 0, 630, 612));
    const QRect image = root->imageRect();
    EXPECT_TRUE(image.contains(root->rect()))
        << image.x() << "," << image.y() << " " << image.width() << "x" << image.height();
    // Centred: what overflows is shared equally by both sides.
    EXPECT_NEAR(-image.left(), image.right() - 629, 1);
    EXPECT_NEAR(-image.top(), image.bottom() - 611, 1);
    const QImage shot = grabImage(&host.window);
    EXPECT_EQ(shot.pixelColor(5, 5).alpha(), 255);
    EXPECT_EQ(shot.pixelColor(625, 607).alpha(), 255);
}

// Backdrops of one size draw one picture and share it, which equal cache keys show; another size
// draws its own.
TEST(RootBackgroundTest, backdropsOfOneSizeShareOnePicture)
{
    auto *first = rootBackground(new QWidget);
    auto *second = rootBackground(new QWidget);
    Host one(first, { 400, 680 });
    Host two(second, { 400, 680 });
    grabImage(&one.window);
    grabImage(&two.window);
    ASSERT_FALSE(first->picture().isNull());
    EXPECT_EQ(first->picture().cacheKey(), second->picture().cacheKey()) << "each backdrop drew its own copy";

    // A backdrop of another size draws its own picture; the first keeps the one it has.
    auto *larger = rootBackground(new QWidget);
    Host three(larger, { 630, 612 });
    grabImage(&three.window);
    EXPECT_NE(larger->picture().cacheKey(), first->picture().cacheKey());
    // Each picture is drawn at its backdrop's imageRect size, not at the window size.
    EXPECT_EQ(larger->picture().size(), larger->imageRect().size());
    EXPECT_EQ(first->picture().size(), first->imageRect().size());
}
