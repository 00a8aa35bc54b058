// The root view, the splash, the menu column and the tab area as built widgets, shown
// offscreen: each root state's size and regions against the layout numbers, the popup
// layer, the disconnect shortcut and the tab area's roots and navigation.
#include "screens/root/RootView.h"

#include "app/repository/UserRepository.h"
#include "app/state/AppState.h"
#include "design/button/DesignButton.h"
#include "design/layout/NavigationRootLayout.h"
#include "design/layout/NavigationStack.h"
#include "design/text/StyledText.h"
#include "screens/root/SplashView.h"
#include "screens/root/TabBarView.h"
#include "screens/root/TabNavigationView.h"
#include "shell/MainWindow.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/screens/support/ScreenFixture.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

// Maps the view's origin into the window's coordinates and keeps its size, so geometry can be
// checked in window space however deeply the view is nested.
QRect inWindow(QWidget *view, QWidget *window)
{
    return QRect(view->mapTo(window, QPoint(0, 0)), view->size());
}

// Each test gets a shown MainWindow whose root view starts at login, with a popup layer added and
// a disconnect callback that records what it was asked to disconnect.
class RootViewTest : public kxtest::ScreenFixture {
protected:
    std::unique_ptr<MainWindow> window;
    RootView *root = nullptr;
    // Each sub ID passed to the context's disconnect callback, in call order; the shortcut test
    // reads it to see whether the key reached the callback.
    QStringList disconnected;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        registerDesignFonts();
        // The root status is set before the window and view exist, so the view is built in the
        // login state.
        state->setRootView(RootStatus::login);
        // A version answer that takes its time keeps a splash up: these tests switch the root themselves.
        s_api->setRoutes({ kxtest::Route::on("GET", "/api/v1/config/version/mac").reply(200, "{}", {}, 20000) });
        // The window's constructor callback always answers false here.
        window = std::make_unique<MainWindow>([] { return false; });
        // root is a raw pointer the fixture never deletes itself; it is handed to the window
        // below, and TearDown only destroys the window.
        root = new RootView(RootContext {
            shared(),
            *s_session,
            [this] { vpn.currentVPN.reset(); },
            []() -> QCoro::Task<void> { co_return; },
            [this](QString subID) -> QCoro::Task<void> {
                // The ID is recorded before the await, so it is in the list even while
                // vpn.disconnect() is still running.
                disconnected << subID;
                co_await vpn.disconnect();
            },
        });
        // The popup layer is added before the view goes into the window; the popup test expects it
        // to exist in every root state.
        root->addPopupLayer();
        window->setRootView(root);
        window->show();
        // Lets pending layout and events run, so the first test sees the settled login screen.
        settle();
    }
    void TearDown() override
    {
        // The window goes first, and settle runs before the fixture's own teardown, which
        // presumably still holds state and vpn, so deferred events from the destroyed widgets can
        // still reach them.
        window.reset();
        settle();
        ScreenFixture::TearDown();
    }
    // Searches all descendants by object name, recursively, and returns null when none matches.
    QWidget *child(const char *name) const { return root->findChild<QWidget *>(QString::fromLatin1(name)); }
};

TEST_F(RootViewTest, EachRootScreenSizesTheWindow)
{
    struct Case {
        RootStatus status;
        QSize size;
        const char *screen;
    };
    // Navigation comes back after login to check that switching back resizes again. 630 is the
    // 200-wide menu column plus the 430-wide stack, as the main-screen test measures.
    const Case cases[] = {
        { RootStatus::navigation, { 630, 612 }, "TabNavigationView" },
        { RootStatus::login, { 430, 612 }, "LoginView" },
        { RootStatus::navigation, { 630, 612 }, "TabNavigationView" },
        { RootStatus::splash, { 430, 612 }, "SplashView" },
    };
    for (const Case &c : cases) {
        state->setRootView(c.status);
        settle();
        EXPECT_EQ(root->size(), c.size) << int(c.status);
        EXPECT_EQ(window->size(), c.size) << int(c.status);
        // With the minimum and maximum sizes equal, the window has a fixed size in every state.
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the user cannot resize it";
        ASSERT_NE(root->screen(), nullptr);
        EXPECT_EQ(root->screen()->objectName(), QString::fromLatin1(c.screen));
        // The current screen must fill the root from the window's origin, with no margin.
        EXPECT_EQ(inWindow(root->screen(), window.get()), QRect(QPoint(0, 0), c.size)) << c.screen;
    }
}

TEST_F(RootViewTest, TheSplashShowsTheLogoCentredOverTheBackdrop)
{
    state->setRootView(RootStatus::splash);
    settle();
    auto *splash = qobject_cast<SplashView *>(root->screen());
    ASSERT_NE(splash, nullptr);
    const QRect logo = inWindow(splash->logo(), window.get());
    // A 200-wide logo at 5 : 1 gives 40 high. Its centre must match the centre of the 430 by 612
    // rect, which is QRect(0, 0, 430, 612).center() = (214, 305).
    EXPECT_EQ(logo.width(), RootView::logoSize);
    EXPECT_EQ(logo.height(), 40); // the logo's 5 : 1 artwork at 200 wide
    EXPECT_EQ(logo.center(), QRect(0, 0, 430, 612).center());

    const QImage shot = grabImage(window.get());
    // The backdrop artwork is scaled to cover the window. QSize(360, 640).scaled(430, 612,
    // KeepAspectRatioByExpanding) gives 430 by 764, so dx = 0 and dy = (764 - 612) / 2 = 76, the
    // crop that centres it.
    const QImage backdrop
        = theme::KELDRIXAsset::bg.image(QSize(360, 640).scaled(430, 612, Qt::KeepAspectRatioByExpanding));
    const int dx = (backdrop.width() - 430) / 2;
    const int dy = (backdrop.height() - 612) / 2;
    // The sample points lie in corners and edges, away from the logo; a tolerance of 6 allows for
    // smoothing.
    for (const QPoint p : { QPoint(5, 5), QPoint(424, 300), QPoint(215, 600) })
        EXPECT_TRUE(near(shot.pixelColor(p), backdrop.pixelColor(p + QPoint(dx, dy)), 6)) << p.x() << "," << p.y();
    // A point 20 px inside the logo's left edge, on its middle row, must differ from the plain
    // backdrop corner, or the logo was not painted.
    EXPECT_FALSE(near(shot.pixelColor(logo.left() + 20, logo.center().y()), shot.pixelColor(5, 5), 10))
        << "the logo is drawn";
}

TEST_F(RootViewTest, TheMainScreenPutsTheMenuColumnBesideTheStack)
{
    // An account of no known kind: the VPN tab's area stays empty, the stack's background shows.
    runTask(manager->userRepository()->setUserInfo(QStringLiteral("u1"), QStringLiteral("other")));
    state->setRootView(RootStatus::navigation);
    settle();
    auto *main = qobject_cast<TabNavigationView *>(root->screen());
    ASSERT_NE(main, nullptr);
    TabBarView *bar = main->tabBar();
    // The column takes the left 200 px and the navigation layout takes the remaining 430, together
    // making the 630-wide window.
    EXPECT_EQ(inWindow(bar, window.get()), QRect(0, 0, 200, 612));
    EXPECT_EQ(inWindow(main->navigationLayout(), window.get()), QRect(200, 0, 430, 612));

    // The column: logo 14 high at (30, 62); the entries 43 below it, 24 apart; the version
    // text 30 above the bottom, centred in the 140-wide column.
    const QRect logo = inWindow(bar->logo(), window.get());
    EXPECT_EQ(logo.topLeft(), QPoint(30, 62));
    EXPECT_EQ(logo.height(), 14);
    // QRect::bottom() is inclusive, hence the + 1. The logo runs from 62 with a height of 14, so
    // its bottom is 75 and the first entry's top is 76 + 43 = 119.
    int top = logo.bottom() + 1 + 43;
    for (const Tab tab : { Tab::vpn, Tab::notice, Tab::setting, Tab::homepage }) {
        const QRect entry = inWindow(bar->entry(tab), window.get());
        EXPECT_EQ(entry.left(), 30) << int(tab);
        EXPECT_EQ(entry.top(), top) << int(tab);
        top = entry.bottom() + 1 + 24;
    }
    const QRect version = inWindow(bar->versionLabel(), window.get());
    // The version label's bottom edge sits 30 px above the 612 bottom, at 582.
    EXPECT_EQ(version.bottom() + 1, 612 - 30);
    EXPECT_EQ(version.left(), 30);
    // 140 is the 200 column minus 30 on each side.
    EXPECT_EQ(version.width(), 140);
    EXPECT_EQ(bar->versionLabel()->text(), QStringLiteral("ver. 1.2.0"));

    const QImage shot = grabImage(window.get());
    EXPECT_TRUE(near(shot.pixelColor(100, 300), Qt::white, 2)) << "the column is white";
    // Columns 0 and 199 are the column's outermost pixels, where its outline is drawn; 12 allows
    // for antialiasing.
    EXPECT_TRUE(near(shot.pixelColor(199, 300), theme::Color::gray90(), 12)) << "its outline";
    EXPECT_TRUE(near(shot.pixelColor(0, 300), theme::Color::gray90(), 12)) << "its outline";
    // (620, 10) lies in the stack area, which stays empty for this account kind.
    EXPECT_TRUE(near(shot.pixelColor(620, 10), Qt::white, 2)) << "the stack's background";
    // The current entry is drawn darker than the others.
    const auto darkest = [&](Tab tab) {
        const QRect entry = inWindow(bar->entry(tab), window.get());
        int value = 255;
        for (int x = entry.left(); x <= entry.right(); ++x)
            for (int y = entry.top(); y <= entry.bottom(); ++y)
                value = std::min(value, shot.pixelColor(x, y).value());
        return value;
    };
    EXPECT_LT(darkest(Tab::vpn), darkest(Tab::notice));
}

TEST_F(RootViewTest, TheTabAreasRootFollowsTheTabAndTheAccount)
{
    state->setRootView(RootStatus::navigation);
    settle();
    auto *main = qobject_cast<TabNavigationView *>(root->screen());
    ASSERT_NE(main, nullptr);
    struct Case {
        Tab tab;
        MemberType memberType;
        const char *screen; // nothing: the area stays empty
    };
    const Case cases[] = {
        { Tab::vpn, MemberType::unknown, nullptr },
        { Tab::vpn, MemberType::main, "VPNListView" },
        { Tab::vpn, MemberType::sub, "VPNDetailView" },
        { Tab::notice, MemberType::sub, "NoticeListView" },
        { Tab::setting, MemberType::sub, "SettingView" },
    };
    for (const Case &c : cases) {
        // The tab and the member type change together in each case; settle lets the tab area
        // rebuild its root once for both.
        state->setCurrentTab(c.tab);
        state->setUserMemberType(c.memberType);
        settle();
        QWidget *content = main->rootContent();
        if (!c.screen) {
            EXPECT_EQ(content, nullptr) << int(c.memberType);
            continue;
        }
        ASSERT_NE(content, nullptr) << c.screen;
        EXPECT_EQ(content->objectName(), QString::fromLatin1(c.screen));
        // Every root screen fills exactly the stack area to the right of the column.
        EXPECT_EQ(inWindow(content, window.get()), QRect(200, 0, 430, 612)) << c.screen;
    }
    // The same answer again keeps the screen.
    QWidget *before = main->rootContent();
    state->setUserMemberType(MemberType::sub);
    settle();
    EXPECT_EQ(main->rootContent(), before);
}

TEST_F(RootViewTest, PushedScreensFollowTheStoreAndTheMenuReturnsToTheRoot)
{
    state->setUserMemberType(MemberType::main);
    state->setRootView(RootStatus::navigation);
    settle();
    auto *main = qobject_cast<TabNavigationView *>(root->screen());
    ASSERT_NE(main, nullptr);
    design::NavigationStack *stack = main->navigationLayout()->stack();

    // The notice tab is selected first, so the pushed detail lands on its stack.
    main->tabBar()->entry(Tab::notice)->click();
    state->navigation().push(Navigation::noticeDetail(7));
    settle();
    ASSERT_EQ(stack->destinations().size(), 1);
    // The single pushed destination becomes the visible widget.
    EXPECT_EQ(stack->currentWidget(), stack->destinations().front());
    EXPECT_EQ(stack->destinations().front()->objectName(), QStringLiteral("NoticeDetailView"));

    // The stack's own pop leaves the store too.
    stack->pop();
    settle();
    // The store's path and history both empty, so popping through the stack stays in step with the
    // store.
    EXPECT_TRUE(state->navigation().path().isEmpty());
    EXPECT_TRUE(state->navigation().history().isEmpty());

    state->navigation().push(Navigation::noticeDetail(7));
    settle();
    // Clicking the entry of the tab already shown drops every pushed screen and shows the tab's
    // root again.
    main->tabBar()->entry(Tab::notice)->click();
    settle();
    EXPECT_TRUE(stack->destinations().isEmpty());
    EXPECT_EQ(stack->currentWidget(), stack->root());
    EXPECT_EQ(main->rootContent()->objectName(), QStringLiteral("NoticeListView"));

    state->navigation().push(Navigation::serviceDetail(QStringLiteral("S1")));
    settle();
    // Switching to another tab also clears the stack before that tab's root appears.
    main->tabBar()->entry(Tab::setting)->click();
    settle();
    EXPECT_TRUE(stack->destinations().isEmpty());
    EXPECT_EQ(main->rootContent()->objectName(), QStringLiteral("SettingView"));
}

TEST_F(RootViewTest, ThePopupLayerCoversTheWindowOnlyWhileAPopupIsUp)
{
    // A main account on the settings tab: no screen asks the web API for anything.
    runTask(manager->userRepository()->setUserInfo(QStringLiteral("u1"), QStringLiteral("main")));
    state->setCurrentTab(Tab::setting);
    // Both states are checked because their content sizes differ: 430 wide at login and 630 in
    // navigation.
    for (const RootStatus status : { RootStatus::login, RootStatus::navigation }) {
        state->setRootView(status);
        settle();
        QWidget *layer = root->popupLayer();
        EXPECT_FALSE(layer->isVisible());
        // A failConnect popup shows the layer. PopupType() with no kind hides it again, as the
        // final check shows.
        state->showPopup(PopupType(PopupType::Kind::failConnect));
        settle();
        EXPECT_TRUE(layer->isVisible());
        EXPECT_EQ(inWindow(layer, window.get()), QRect(QPoint(0, 0), RootView::contentSize(status)));
        // childAt returns the deepest visible widget at that point, so the layer or one of its
        // children must be the widget found there.
        QWidget *top = root->childAt(QPoint(10, 10));
        EXPECT_TRUE(top == layer || (top != nullptr && layer->isAncestorOf(top))) << "the layer lies on top";
        state->showPopup(PopupType());
        settle();
        EXPECT_FALSE(layer->isVisible());
    }
}

TEST_F(RootViewTest, TheDisconnectShortcutExistsOnlyWithASavedKey)
{
    // Until a key is saved there is no shortcut object at all.
    EXPECT_EQ(root->disconnectShortcut(), nullptr);
    state->setDisconnectShortcut(QChar(u'd'));
    ASSERT_NE(root->disconnectShortcut(), nullptr);
    // A saved 'd' becomes Alt+D.
    EXPECT_EQ(root->disconnectShortcut()->key(), QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_D)));

    // The window is activated so that the key clicks sent to it can trigger the shortcut.
    window->activateWindow();
    settle();
    // No VPN in use: the key does nothing.
    QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
    settle();
    EXPECT_TRUE(disconnected.isEmpty());

    // Sets up a VPN in use, of type openVPN, on S1.
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
    // The disconnect runs as a coroutine, so the test spins until the view model has finished
    // disconnecting and the callback has recorded its ID.
    ASSERT_TRUE(spinUntil([&] { return !root->viewModel()->isDisconnecting() && !disconnected.isEmpty(); }));
    EXPECT_EQ(disconnected, QStringList { QStringLiteral("S1") });
    EXPECT_FALSE(state->isRootPopup());

    // Clearing the saved key removes the shortcut again, right away and without a settle.
    state->setDisconnectShortcut(std::nullopt);
    EXPECT_EQ(root->disconnectShortcut(), nullptr);
}

} // namespace
