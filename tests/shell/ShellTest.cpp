// The tray menu's entries and actions against a real state on a fresh SQLite file, the
// window's close rule and the single-instance guard. No tray host runs here: the menu is
// driven directly, as the tray would.
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "app/state/NavigationStore.h"
#include "design/localization/Localization.h"
#include "shell/MainWindow.h"
#include "shell/SingleInstance.h"
#include "shell/StatusBarController.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace kx;
using kx::design::Localization;

namespace {

struct Entry {
    QString text;
    bool enabled;
    bool separator;
};

QList<Entry> entries(const QMenu &menu)
{
    QList<Entry> list;
    for (const QAction *action : menu.actions())
        list.append({ action->text(), action->isEnabled(), action->isSeparator() });
    return list;
}

QAction *entry(const QMenu &menu, const char *key)
{
    for (QAction *action : menu.actions())
        if (action->text() == Localization::localized(key))
            return action;
    return nullptr;
}

class TrayMenuTest : public ::testing::Test {
protected:
    kxtest::StoreFile file;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<StatusBarController> controller;
    int logouts = 0;
    bool holdLogout = false;

    void SetUp() override
    {
        auto store = file.open();
        state = std::make_unique<AppState>(
            std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store));
        ASSERT_TRUE(kxtest::spinUntil([&] { return !state->isLoading(); }));
        window = std::make_unique<MainWindow>([this] { return controller && controller->isTrayVisible(); });
        controller = std::make_unique<StatusBarController>(*state, window.get(), [this]() -> QCoro::Task<void> {
            ++logouts;
            co_return;
        });
    }

    void reopen() { emit controller->menu()->aboutToShow(); }
};

TEST_F(TrayMenuTest, entriesFollowTheLoginStateWhenTheMenuOpens)
{
    struct Case {
        QString username;
        const char *loginKey;
        bool settingEnabled;
    };
    for (const Case &c :
        { Case { "", "Login", false }, Case { "alice", "Logout", true }, Case { "", "Login", false } }) {
        SCOPED_TRACE(c.loginKey);
        state->setUsername(c.username);
        reopen();
        const QList<Entry> list = entries(*controller->menu());
        ASSERT_EQ(list.size(), 5);
        EXPECT_EQ(list[0].text, Localization::localized("Open"));
        EXPECT_TRUE(list[0].enabled);
        EXPECT_EQ(list[1].text, Localization::localized("Setting"));
        EXPECT_EQ(list[1].enabled, c.settingEnabled);
        EXPECT_EQ(list[2].text, Localization::localized(c.loginKey));
        EXPECT_TRUE(list[3].separator);
        EXPECT_EQ(list[4].text, Localization::localized("Exit"));
        for (const Entry &e : list)
            if (!e.separator)
                EXPECT_FALSE(e.text.isEmpty()); // the entry's text is its accessible name
    }
    EXPECT_TRUE(controller->menu()->actions()[0]->font().bold());
    EXPECT_GE(controller->menu()->minimumWidth(), 140);
    EXPECT_FALSE(controller->menu()->accessibleName().isEmpty());
}

TEST_F(TrayMenuTest, loginWhileLoggedOutOpensTheLoginScreen)
{
    state->setIsShowScrollUp(true);
    reopen();
    entry(*controller->menu(), "Login")->trigger();
    EXPECT_FALSE(state->isShowScrollUp());
    EXPECT_EQ(state->rootView(), RootStatus::login);
    EXPECT_TRUE(window->isVisible());
    // The disabled settings entry does nothing.
    entry(*controller->menu(), "Setting")->trigger();
    EXPECT_NE(state->currentTab(), Tab::setting);
}

TEST_F(TrayMenuTest, settingOpensTheSettingsTabWithOneDestination)
{
    state->setUsername("alice");
    state->navigation().push(Navigation::setting());
    state->navigation().push(Navigation::setting());
    reopen();
    entry(*controller->menu(), "Setting")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state->currentTab(), Tab::setting);
    EXPECT_EQ(state->navigation().history().size(), 1);
}

TEST_F(TrayMenuTest, logoutAsksFirstAndEndsOnTheLoginScreen)
{
    state->setUsername("alice");
    reopen();
    entry(*controller->menu(), "Logout")->trigger();
    ASSERT_EQ(state->rootPopup().kind(), PopupType::Kind::logout);
    state->rootPopup().answer()(false); // cancelled
    EXPECT_EQ(logouts, 0);
    EXPECT_EQ(state->username(), QString("alice"));

    entry(*controller->menu(), "Logout")->trigger();
    state->rootPopup().answer()(true);
    ASSERT_TRUE(kxtest::spinUntil([&] { return logouts == 1 && state->rootPopup().kind() == PopupType::Kind::empty; }));
    EXPECT_EQ(state->rootView(), RootStatus::login);
    EXPECT_EQ(state->username(), QString());
}

TEST(MainWindowTest, closingHidesWhileATrayIsThereAndQuitsWithout)
{
    bool tray = true;
    MainWindow window([&] { return tray; });
    window.show();
    EXPECT_EQ(window.size(), QSize(MainWindow::width, MainWindow::height));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()); // fixed size
    EXPECT_FALSE(window.accessibleName().isEmpty());
    ASSERT_NE(window.rootView(), nullptr);
    EXPECT_FALSE(window.rootView()->accessibleName().isEmpty());

    EXPECT_FALSE(window.close()); // hidden, not closed
    EXPECT_FALSE(window.isVisible());
    window.show();

    tray = false;
    int quitting = 0;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&] { ++quitting; });
    QTimer::singleShot(0, &window, [&] { EXPECT_TRUE(window.close()); });
    QTimer watchdog;
    watchdog.callOnTimeout([] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0); // the close ended the event loop
    EXPECT_EQ(quitting, 1);
}

TEST(SingleInstanceTest, aSecondStartAsksTheFirstToComeForward)
{
    QTemporaryDir folder;
    SingleInstance first("KELDRIX", folder.path());
    ASSERT_TRUE(first.claim());
    int asked = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++asked; });

    bool secondRuns = true;
    // The second start blocks while it asks; the first answers on its own thread's loop.
    std::thread second([&] {
        SingleInstance other("KELDRIX", folder.path());
        secondRuns = other.claim();
    });
    ASSERT_TRUE(kxtest::spinUntil([&] { return asked == 1; }));
    second.join();
    EXPECT_FALSE(secondRuns);

    // A socket file left by a process that died does not stop the next start.
    SingleInstance later("Stale", folder.path());
    QFile stale(later.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_TRUE(later.claim());
}

} // namespace
