/*
 * Tests ScrollUpScrollView's isShowScrollUp flag, the proxy the content uses to scroll the view,
 * and the shadow helper. A table of cases replays steps against a fresh fixture: scrolling to a
 * position, advancing a virtual clock, or hiding the view. After each step, the flag notifications
 * recorded since that step began are compared with the expected list. Time moves only when the
 * test advances the VirtualClock installed through ScopedClock, so the two-second hide delay can
 * be checked to the millisecond.
 */
#include "design/scroll/ScrollUpScrollView.h"

#include "design/scroll/ShadowData.h"
#include "platform/async/Clock.h"
#include "tests/design/support/QtPrinters.h"

#include <QGraphicsDropShadowEffect>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx;
using namespace kx::design;
using namespace std::chrono_literals;

namespace {

/// One thing that happens to a shown scroll view.
struct Step {
    // The kind picks which field a step uses: y for scrollTo, time for wait, and neither for
    // leave.
    enum Kind { scrollTo, wait, leave } kind;
    double y = 0;
    Duration time {};
    /// The flag writes the step causes, in order.
    std::vector<bool> writes;
};

Step scroll(double y, std::vector<bool> writes)
{
    return { Step::scrollTo, y, {}, std::move(writes) };
}
Step wait(Duration time, std::vector<bool> writes)
{
    return { Step::wait, 0, time, std::move(writes) };
}
Step leave(std::vector<bool> writes)
{
    return { Step::leave, 0, {}, std::move(writes) };
}

/// A 400-point-high view over 3000 points of content, on a virtual clock.
struct ScrollFixture {
    ScrollFixture()
        : clockScope(clock)
        , view([](const ScrollProxy &) {
            auto *content = new QWidget;
            content->setFixedHeight(3000);
            return content;
        })
    {
        view.resize(300, 400);
        view.show();
        // Connecting after show means anything emitted while showing is not recorded; only the
        // steps' writes are.
        QObject::connect(
            &view, &ScrollUpScrollView::isShowScrollUpChanged, [this](bool show) { writes.push_back(show); });
    }

    VirtualClock clock;
    ScopedClock clockScope;
    ScrollUpScrollView view;
    std::vector<bool> writes;
};

} // namespace

TEST(ScrollUpScrollViewTest, FlagFollowsTheScrollPosition)
{
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "no write while the content stays at the top", { wait(5s, {}) } },
        { "300 is not beyond the mark", { scroll(300, { false }), wait(3s, {}) } },
        { "301 is", { scroll(301, { true }) } },
        { "on at once, off two seconds later", { scroll(400, { true }), wait(1999ms, {}), wait(1ms, { false }) } },
        { "keeps on while scrolling, off two seconds after the last move",
            { scroll(400, { true }), wait(1500ms, {}), scroll(900, { true }), wait(1500ms, {}), scroll(500, { true }),
                wait(1500ms, {}), wait(500ms, { false }), wait(5s, {}) } },
        { "back within the mark: off at once and the pending hide never fires",
            { scroll(400, { true }), wait(500ms, {}), scroll(100, { false }), wait(5s, {}) } },
        { "every change writes, also the same value",
            { scroll(100, { false }), scroll(50, { false }), scroll(0, { false }) } },
        { "leaving the screen cancels the hide and leaves the flag on",
            { scroll(400, { true }), leave({}), wait(5s, {}) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScrollFixture fixture;
        for (const Step &step : c.steps) {
            // Cleared before each step so that the step is judged only by the writes it caused.
            fixture.writes.clear();
            switch (step.kind) {
            case Step::scrollTo:
                fixture.view.verticalScrollBar()->setValue(int(step.y));
                // 3000 points of content in a 400-point view lets the offset reach 2600, so every
                // scripted position is reachable.
                EXPECT_EQ(fixture.view.scrollOffset().y(), step.y);
                break;
            case Step::wait:
                fixture.clock.advance(step.time);
                break;
            case Step::leave:
                fixture.view.hide();
                break;
            }
            EXPECT_EQ(fixture.writes, step.writes) << "after step " << int(step.kind) << " " << step.y;
        }
    }
}

TEST(ScrollUpScrollViewTest, LeavingTheScreenKeepsTheFlagOn)
{
    ScrollFixture fixture;
    fixture.view.verticalScrollBar()->setValue(400);
    fixture.view.hide();
    fixture.clock.advance(10s);
    EXPECT_TRUE(fixture.view.isShowScrollUp());
    // No sleepers may remain on the clock after the hide, so the delayed hide has been cancelled
    // rather than just not yet due.
    EXPECT_EQ(fixture.clock.sleepers(), 0);
}

TEST(ScrollUpScrollViewTest, ContentScrollsThroughTheProxy)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    QWidget *target = nullptr;
    std::optional<ScrollProxy> proxy;
    ScrollUpScrollView view([&](const ScrollProxy &given) {
        // Keeps a copy of the proxy it is handed, so the test can drive scrolling from outside
        // once the view is shown.
        proxy = given;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < 10; ++i) {
            auto *row = new QWidget;
            row->setFixedHeight(200);
            layout->addWidget(row);
            // With zero margins and spacing, row 6 starts at 6 × 200 = 1200, the offset scrollTo
            // must reach.
            if (i == 6)
                target = row;
        }
        return content;
    });
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(proxy && target);
    proxy->scrollTo(target);
    EXPECT_EQ(view.scrollOffset().y(), 1200);
    // 1200 is past the 300 mark, so the flag is on. scrollToTop returns to 0, and the flag turns
    // off at once.
    EXPECT_TRUE(view.isShowScrollUp());
    proxy->scrollToTop();
    EXPECT_EQ(view.scrollOffset().y(), 0);
    EXPECT_FALSE(view.isShowScrollUp());
}

TEST(ShadowDataTest, ShadowTakesColourRadiusAndOffset)
{
    QWidget card;
    const ShadowData data { QColor(0, 0, 0, 40), 8, 2, 4 };
    auto *drop = shadow(&card, data);
    // The helper must leave the card without a graphics effect, while the returned object still
    // records the card and the data it was given.
    EXPECT_EQ(card.graphicsEffect(), nullptr);
    EXPECT_EQ(drop->view(), &card);
    EXPECT_EQ(drop->data(), data);
}
