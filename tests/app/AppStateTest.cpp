// The shared window state and the navigation store, on a real SQLite file and the virtual clock.
#include "app/state/AppState.h"

#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/utility/AppNotification.h"
#include "platform/async/Clock.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::runTask;

namespace {

// Each test gets a fresh SQLite file from StoreFile, so nothing saved by one test is seen by
// another.
class AppStateTest : public ::testing::Test {
protected:
    kxtest::StoreFile file;

    // The state loads the saved user and settings without blocking, so the event loop is spun
    // until isLoading() turns false; on a timeout the failure is recorded and the state is still
    // returned.
    std::unique_ptr<AppState> makeState()
    {
        auto store = file.open();
        // Both repositories share one store over the fixture's file.
        auto state = std::make_unique<AppState>(
            std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store));
        EXPECT_TRUE(kxtest::spinUntil([&] { return !state->isLoading(); }));
        return state;
    }
};

// Without saved data, the state starts on the splash view with the VPN tab, no popup, no user and
// no shortcuts.
TEST_F(AppStateTest, FreshStateStartsOnTheSplashWithNothingSaved)
{
    const auto state = makeState();
    EXPECT_FALSE(state->isRootPopup());
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::empty);
    EXPECT_EQ(state->rootView(), RootStatus::splash);
    EXPECT_EQ(state->currentTab(), Tab::vpn);
    EXPECT_EQ(state->username(), QString());
    EXPECT_EQ(state->userMemberType(), MemberType::unknown);
    EXPECT_FALSE(state->connectShortcut());
    EXPECT_FALSE(state->disconnectShortcut());
}

TEST_F(AppStateTest, LoadsTheSavedUserAndShortcuts)
{
    {
        // This store and its repositories are gone at the closing brace, before makeState opens a
        // new store, so the values below can only come from the file.
        auto store = file.open();
        runTask(UserRepositoryImpl(store).setUserInfo(QStringLiteral("alice1"), QStringLiteral("main")));
        SettingRepositoryImpl settings(store);
        // The saved text "Connect" reads back as the shortcut 'c', and the empty text saved next
        // reads back as no shortcut.
        runTask(settings.setShortcutConnect(QStringLiteral("Connect")));
        runTask(settings.setShortcutDisconnect(QString()));
    }
    const auto state = makeState();
    EXPECT_EQ(state->username(), QStringLiteral("alice1"));
    EXPECT_EQ(state->connectShortcut(), QChar(u'c'));
    EXPECT_FALSE(state->disconnectShortcut());
}

TEST_F(AppStateTest, APopupReplacesTheShownOneAndEmptyClosesIt)
{
    const auto state = makeState();
    // Showing any popup hides the scroll-up button, as the check after the first popup shows.
    state->setIsShowScrollUp(true);
    state->showPopup(PopupType(PopupType::Kind::disconnect));
    EXPECT_TRUE(state->isRootPopup());
    EXPECT_FALSE(state->isShowScrollUp());
    // A second popup takes the first one's place without a close in between.
    state->showPopup(PopupType(PopupType::Kind::indicator));
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::indicator);
    // A default PopupType has the empty kind, and showing it closes the overlay.
    state->showPopup(PopupType());
    EXPECT_FALSE(state->isRootPopup());
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::empty);
}

// The application's own notices never take a popup's place: they wait for the overlay to be free, in order,
// and one that a popup replaced waits again, first in line; a popup to come after them waits behind them.
TEST_F(AppStateTest, NoticesWaitTheirTurnAndComeBackWhenAPopupTakesTheirPlace)
{
    using K = PopupType::Kind;
    const auto state = makeState();
    AppState &s = *state;
    // The popup view's button: the overlay closes, then the button's action runs (here: none).
    const auto answer = [&] {
        s.setIsRootPopup(false);
        QCoreApplication::processEvents();
    };
    // One step of the trace: act runs, then the overlay must show `up`.
    struct Step {
        const char *name;
        std::function<void()> act;
        K up; // empty: nothing up
    };
    // Closing with an empty popup brings a replaced notice back, but a second empty close leaves
    // that notice up, because only answering it clears it; showAfterNotices over the indicator
    // lets waiting notices go first, and with none waiting it replaces the indicator at once.
    const Step steps[] = {
        { "a popup needing an answer", [&] { s.showPopup(PopupType(K::failConnect)); }, K::failConnect },
        { "a notice waits", [&] { s.showNotice(PopupType(K::keyringNotAnswering)); }, K::failConnect },
        { "a second one waits behind", [&] { s.showNotice(PopupType(K::pageOpenFail)); }, K::failConnect },
        { "the popup answered: the first notice", answer, K::keyringNotAnswering },
        { "a popup takes its place", [&] { s.showPopup(PopupType(K::disconnect)); }, K::disconnect },
        { "that one closed: the notice again", [&] { s.showPopup(PopupType()); }, K::keyringNotAnswering },
        { "a close meant for another popup leaves it", [&] { s.showPopup(PopupType()); }, K::keyringNotAnswering },
        { "answered: the next notice", answer, K::pageOpenFail },
        { "answered: nothing", answer, K::empty },
        { "a notice over nothing shows at once", [&] { s.showNotice(PopupType(K::localDataUnreadable)); },
            K::localDataUnreadable },
        { "answered", answer, K::empty },
        { "the indicator", [&] { s.showPopup(PopupType(K::indicator)); }, K::indicator },
        { "a notice waits behind it", [&] { s.showNotice(PopupType(K::pageOpenFail)); }, K::indicator },
        { "a popup after the notices: the indicator gives way to the notice",
            [&] { s.showAfterNotices(PopupType::update({})); }, K::pageOpenFail },
        { "the notice answered: the popup after it", answer, K::update },
        { "with no notice it replaces at once",
            [&] {
                // The indicator is up again, and no notice is waiting.
                s.showPopup(PopupType(K::indicator));
                s.showAfterNotices(PopupType::update({}));
            },
            K::update },
    };
    // Steps run in order, and each one starts from the overlay the step before left.
    for (const Step &step : steps) {
        step.act();
        // isRootPopup is checked on every step, and the kind only when something should be up.
        EXPECT_EQ(s.isRootPopup(), step.up != K::empty) << step.name;
        if (step.up != K::empty)
            EXPECT_EQ(s.rootPopup().kind(), step.up) << step.name;
    }
}

// The navigation store is replaced each time the root view is set to navigation, even when it
// already was, and is kept for other root views such as the splash.
TEST_F(AppStateTest, LoginAndNavigationRootsStartAFreshNavigation)
{
    const auto state = makeState();
    NavigationStore *first = &state->navigation();
    first->push(Navigation::serviceList());
    state->setRootView(RootStatus::splash);
    // Setting the splash root keeps the same store object, pushed path included.
    EXPECT_EQ(&state->navigation(), first);
    state->setRootView(RootStatus::navigation);
    NavigationStore *second = &state->navigation();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->path().isEmpty());
    second->push(Navigation::setting());
    // Setting navigation again while it is already the root still gives a new, empty store.
    state->setRootView(RootStatus::navigation);
    EXPECT_NE(&state->navigation(), second);
    EXPECT_TRUE(state->navigation().history().isEmpty());
}

// resetForLogout clears the user, the side menu and the navigation path, returns to the login root
// and the VPN tab, and keeps the shortcuts.
TEST_F(AppStateTest, ResetForLogoutKeepsShortcutsAndSelectsTheVPNTab)
{
    const auto state = makeState();
    state->setConnectShortcut(QChar(u'k'));
    state->setRootView(RootStatus::navigation);
    state->setCurrentTab(Tab::setting);
    state->setUsername(QStringLiteral("alice1"));
    state->setUserMemberType(MemberType::main);
    state->setIsShowSideMenu(true);
    state->navigation().push(Navigation::noticeDetail(3));
    state->resetForLogout();
    EXPECT_EQ(state->rootView(), RootStatus::login);
    EXPECT_EQ(state->currentTab(), Tab::vpn);
    EXPECT_EQ(state->username(), QString());
    EXPECT_EQ(state->userMemberType(), MemberType::unknown);
    EXPECT_FALSE(state->isShowSideMenu());
    EXPECT_TRUE(state->navigation().path().isEmpty());
    EXPECT_EQ(state->connectShortcut(), QChar(u'k'));
}

TEST_F(AppStateTest, ConfirmedLogoutKeepsTheIndicatorAtLeastOneSecondAndUntilTheLogoutEnds)
{
    // The virtual clock is installed before the state is made, so the state's timers and the
    // logout's sleep both run on it.
    VirtualClock clock;
    ScopedClock scoped(clock);
    const auto state = makeState();
    state->navigation().push(Navigation::serviceDetail(QStringLiteral("s1")));
    bool logoutDone = false;
    auto logout = [&]() -> QCoro::Task<void> {
        co_await Clock::shared().sleep(std::chrono::milliseconds(1500));
        logoutDone = true;
    };
    // logoutAnswerHandler turns the logout coroutine into the answer the confirmation popup calls.
    const PopupType confirm = PopupType::logout(state->logoutAnswerHandler(logout));

    // Answering no only closes the popup; the logout does not start.
    confirm.answer()(false);
    EXPECT_FALSE(state->isRootPopup());

    // Answering yes puts up the indicator while the logout runs.
    confirm.answer()(true);
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::indicator);
    // At 1 s the minimum time is over, but the logout still sleeps until 1.5 s, so the indicator
    // stays.
    clock.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(state->rootPopup().kind(), PopupType::Kind::indicator);
    clock.advance(std::chrono::milliseconds(500));
    // At 1.5 s the logout ends; the indicator closes only once its continuation has run on the
    // event loop, hence the spin.
    ASSERT_TRUE(kxtest::spinUntil([&] { return !state->isRootPopup(); }));
    EXPECT_TRUE(logoutDone);
    // A finished logout also leaves the navigation path and history empty.
    EXPECT_TRUE(state->navigation().path().isEmpty());
    EXPECT_TRUE(state->navigation().history().isEmpty());

    // A quick logout still leaves the indicator up for the whole second.
    auto quick = []() -> QCoro::Task<void> { co_return; };
    // This logout ends at once, so only the one-second minimum keeps the indicator up: still up at
    // 900 ms, gone at 1000 ms.
    state->handleLogoutAnswer(true, quick);
    clock.advance(std::chrono::milliseconds(900));
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->isRootPopup());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(kxtest::spinUntil([&] { return !state->isRootPopup(); }));
}

// A handler kept past its state: calling it after the state is destroyed runs nothing.
TEST_F(AppStateTest, AnswerAfterTheStateIsGoneDoesNothing)
{
    auto state = makeState();
    bool ran = false;
    auto handler = state->logoutAnswerHandler([&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    });
    state.reset();
    handler(true);
    EXPECT_FALSE(ran);
}

// A push notice whose object is not a PopupType (an empty QVariant or a string) reads as the empty
// popup, which closes the overlay.
TEST(PushPopupTest, AnObjectThatIsNoPopupClosesThePopup)
{
    const PopupType disconnect(PopupType::Kind::disconnect);
    EXPECT_EQ(AppNotification::popup({ AppNotification::pushPopup, QVariant::fromValue(disconnect), {} }).kind(),
        PopupType::Kind::disconnect);
    EXPECT_EQ(AppNotification::popup({ AppNotification::pushPopup, QVariant(), {} }).kind(), PopupType::Kind::empty);
    EXPECT_EQ(AppNotification::popup({ AppNotification::pushPopup, QVariant(QStringLiteral("logout")), {} }).kind(),
        PopupType::Kind::empty);
}

// The path and the history move together on push, dismiss and pushRoot, while setPath (the view
// going back) changes only the path.
TEST(NavigationStoreTest, PushDismissAndRootKeepPathAndHistoryInStep)
{
    NavigationStore store;
    // Dismissing with nothing pushed leaves the store empty and does not fail.
    store.dismiss();
    EXPECT_TRUE(store.path().isEmpty());
    EXPECT_FALSE(store.current());

    // Equal pages pushed twice are both kept; pushes are not merged.
    store.push(Navigation::serviceDetail(QStringLiteral("s1")));
    store.push(Navigation::serviceDetail(QStringLiteral("s1")));
    EXPECT_EQ(store.path().size(), 2);
    EXPECT_EQ(store.path()[0], store.path()[1]);
    EXPECT_EQ(store.current(), Navigation::serviceDetail(QStringLiteral("s1")));

    // The view shortens the path by itself when the user goes back; the history stays.
    store.setPath({ store.path().first() });
    store.dismiss();
    EXPECT_TRUE(store.path().isEmpty());
    EXPECT_EQ(store.history().size(), 1);

    store.push(Navigation::noticeList());
    // pushRoot clears both the path and the history.
    store.pushRoot();
    EXPECT_TRUE(store.path().isEmpty());
    EXPECT_TRUE(store.history().isEmpty());
    EXPECT_FALSE(store.current());
}

// Pages compare equal only when both the case and the payload match, and equal pages hash alike,
// so they can serve as hash keys.
TEST(NavigationTest, EqualByCaseAndPayload)
{
    EXPECT_EQ(Navigation::noticeDetail(3), Navigation::noticeDetail(3));
    EXPECT_NE(Navigation::noticeDetail(3), Navigation::noticeDetail(4));
    EXPECT_NE(Navigation::serviceList(), Navigation::noticeList());
    EXPECT_EQ(qHash(Navigation::serviceDetail("a")), qHash(Navigation::serviceDetail("a")));
    // as<ServiceDetail>() gives the payload of that case, here the sub ID it was made with.
    EXPECT_EQ(
        Navigation::serviceDetail(QStringLiteral("x")).as<Navigation::ServiceDetail>()->subID, QStringLiteral("x"));
}

} // namespace

namespace {

// One expected button layout: `labels` is "left|right" for two buttons, the single text for one,
// and empty for none.
struct ButtonCase {
    PopupType popup;
    PopupButtonStyle::Kind kind;
    const char *labels;
};

// Every case is given the same counting action or answer, so the totals show which cases pass the
// raiser's callback on to their buttons.
TEST(PopupTypeTest, EveryCaseHasItsButtonsAndTheRaisersCallback)
{
    int actions = 0;
    std::vector<bool> answers;
    const PopupType::Action action = [&] { ++actions; };
    const PopupType::Answer answer = [&](bool value) { answers.push_back(value); };
    using K = PopupType::Kind;
    using B = PopupButtonStyle::Kind;
    // The plain kinds built from a Kind alone, empty included, get one "OK" button with no
    // callback, while the indicator, disconnect, bottom sheet and receipt get none.
    const ButtonCase cases[] = {
        { PopupType::connect(action), B::one, "Cancel" },
        { PopupType::endConnect(action), B::one, "OK" },
        { PopupType::resetFail(action), B::one, "OK" },
        { PopupType::pendingPayment(action), B::one, "OK" },
        { PopupType::update(action), B::one, "OK" },
        { PopupType::duplicateDevice(answer), B::two, "Cancel|OK" },
        { PopupType::duplicateConnect(QStringLiteral("sub-1"), answer), B::two, "Cancel|OK" },
        { PopupType::reset(answer), B::two, "Cancel|OK" },
        { PopupType::logout(answer), B::two, "Cancel|OK" },
        { PopupType::bottomSheet(std::make_shared<std::optional<int>>(), {}), B::none, "" },
        { PopupType::reciept(QStringLiteral("https://pay.example/r")), B::none, "" },
        { PopupType(K::indicator), B::none, "" },
        { PopupType(K::disconnect), B::none, "" },
        { PopupType(K::empty), B::one, "OK" },
        { PopupType(K::failConnect), B::one, "OK" },
        { PopupType(K::launchSysex), B::one, "OK" },
        { PopupType(K::saveFail), B::one, "OK" },
        { PopupType(K::localDataUnreadable), B::one, "OK" },
        { PopupType(K::pageOpenFail), B::one, "OK" },
        { PopupType(K::keyringNotAnswering), B::one, "OK" },
        { PopupType(K::keyringAbsent), B::one, "OK" },
    };
    int withAction = 0;
    int withAnswer = 0;
    for (const ButtonCase &c : cases) {
        // The trace names the case by its enum key, read through QMetaEnum.
        SCOPED_TRACE(QMetaEnum::fromType<PopupType::Kind>().valueToKey(int(c.popup.kind())));
        const PopupButtonStyle style = c.popup.buttonStyle();
        EXPECT_EQ(style.kind, c.kind);
        // Two-button styles join left and right with "|"; the others use text, which is empty for
        // the no-button style.
        const QString labels = style.kind == B::two ? style.left + QLatin1Char('|') + style.right : style.text;
        EXPECT_EQ(labels, QString::fromLatin1(c.labels));
        if (style.callback) {
            style.callback();
            ++withAction;
        }
        if (style.answer) {
            style.answer(true);
            ++withAnswer;
        }
    }
    // Only the cases that carry a raiser's callback hand one to their buttons.
    EXPECT_EQ(withAction, 5);
    EXPECT_EQ(actions, 5);
    EXPECT_EQ(withAnswer, 4);
    EXPECT_EQ(answers, std::vector<bool>(4, true));
}

// A payload belongs only to the case it was made with; asking another case for it gives an empty
// string.
TEST(PopupTypeTest, PayloadsBelongToTheirCaseOnly)
{
    const PopupType quote = PopupType::duplicateConnect(QStringLiteral("sub-7"), [](bool) {});
    EXPECT_EQ(quote.subID(), QStringLiteral("sub-7"));
    EXPECT_TRUE(quote.url().isEmpty());
    const PopupType receipt = PopupType::reciept(QStringLiteral("https://pay.example/r"));
    EXPECT_EQ(receipt.url(), QStringLiteral("https://pay.example/r"));
    EXPECT_TRUE(receipt.subID().isEmpty());
}

} // namespace
