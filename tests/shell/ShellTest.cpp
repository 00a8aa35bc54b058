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
#include "tests/support/Files.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kx;
using kx::design::Localization;
using kxtest::contents;
using kxtest::writeFile;

namespace {

// A flat snapshot of one menu action, so a case can compare text, enablement and separator role by
// position after the menu has been refreshed.
struct Entry {
    QString text;
    bool enabled;
    bool separator;
};

// Copies every action in the menu's shown order, separators included, so an index in the list is
// the same index in the menu.
QList<Entry> entries(const QMenu &menu)
{
    QList<Entry> list;
    for (const QAction *action : menu.actions())
        list.append({ action->text(), action->isEnabled(), action->isSeparator() });
    return list;
}

// Matches against the localized form of the key, so entries are looked up by the text the user
// reads; the first match wins, and nullptr comes back when no action has that text.
QAction *entry(const QMenu &menu, const char *key)
{
    for (QAction *action : menu.actions())
        if (action->text() == Localization::localized(key))
            return action;
    return nullptr;
}

// Builds a state over a fresh store file, waits for its stored values, then the window and the
// tray controller; members are destroyed in reverse order, so the controller goes before the
// window and the window before the state it reads.
class TrayMenuTest : public ::testing::Test {
protected:
    kxtest::StoreFile file;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<StatusBarController> controller;
    // Counts runs of the logout task handed to the controller, so a cancelled logout (0) can be
    // told from a confirmed one (1).
    int logouts = 0;
    bool holdLogout = false;

    void SetUp() override
    {
        // One store is shared by both repositories, so user and setting values land in the same
        // file.
        auto store = file.open();
        state = std::make_unique<AppState>(
            std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store));
        // The state loads its stored values asynchronously; the loop is spun until loading ends so
        // every case starts from settled values.
        ASSERT_TRUE(kxtest::spinUntil([&] { return !state->isLoading(); }));
        // The window asks this lambda whether a tray is there; the null check on controller is
        // needed because the window is built before the controller exists.
        window = std::make_unique<MainWindow>([this] { return controller && controller->isTrayVisible(); });
        // The logout task only counts and finishes at once, so a confirmed logout completes within
        // a few loop turns with no network.
        controller = std::make_unique<StatusBarController>(*state, window.get(), [this]() -> QCoro::Task<void> {
            ++logouts;
            co_return;
        });
    }

    // Emitting aboutToShow refreshes the entries as the tray would when the user opens the menu,
    // so cases call it after each change of state.
    void reopen() { emit controller->menu()->aboutToShow(); }
};

TEST_F(TrayMenuTest, entriesFollowTheLoginStateWhenTheMenuOpens)
{
    struct Case {
        const char *name;
        QString username;
        RootStatus root;
        const char *loginKey;
        bool settingEnabled;
    };
    // Setting is enabled only with the navigation root. The last case shows that a stored name
    // alone is not a login: username alice with the login root still gives Login and a disabled
    // Setting.
    const Case cases[] = {
        { .name = "starting",
            .username = "",
            .root = RootStatus::splash,
            .loginKey = "Login",
            .settingEnabled = false },
        { .name = "logged in",
            .username = "alice",
            .root = RootStatus::navigation,
            .loginKey = "Logout",
            .settingEnabled = true },
        { .name = "logged out",
            .username = "",
            .root = RootStatus::login,
            .loginKey = "Login",
            .settingEnabled = false },
        // "Save ID" keeps the name across a restart; nobody has logged in yet.
        { .name = "saved ID after a restart",
            .username = "alice",
            .root = RootStatus::login,
            .loginKey = "Login",
            .settingEnabled = false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->setUsername(c.username);
        state->setRootView(c.root);
        reopen();
        const QList<Entry> list = entries(*controller->menu());
        // The size is asserted first so the indexing below stays in range: Open, Setting, Login or
        // Logout, a separator, Exit.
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
    // Checked once after the loop because the font, the minimum width of 140 and the menu's
    // accessible name are the same in every case.
    EXPECT_TRUE(controller->menu()->actions()[0]->font().bold());
    EXPECT_GE(controller->menu()->minimumWidth(), 140);
    EXPECT_FALSE(controller->menu()->accessibleName().isEmpty());
}

TEST_F(TrayMenuTest, loginWhileLoggedOutOpensTheLoginScreen)
{
    // Set beforehand so the checks below show that Login also clears the scroll-up flag while it
    // switches to the login screen and shows the window.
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
    state->setRootView(RootStatus::navigation);
    // Two destinations are pushed so that a history size of 1 afterwards shows Setting replaces
    // the navigation with one destination rather than adding to it.
    state->navigation().push(Navigation::setting());
    state->navigation().push(Navigation::setting());
    reopen();
    entry(*controller->menu(), "Setting")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state->currentTab(), Tab::setting);
    EXPECT_EQ(state->navigation().history().size(), 1);
}

TEST_F(TrayMenuTest, logoutAsksFirstInTheShownWindowAndEndsOnTheLoginScreen)
{
    state->setUsername("alice");
    state->setRootView(RootStatus::navigation);
    // Hidden as closing to the tray would leave it, so the visibility check after Logout shows the
    // window is brought forward before asking.
    window->hide(); // closed to the tray
    reopen();
    entry(*controller->menu(), "Logout")->trigger();
    ASSERT_EQ(state->rootPopup().kind(), PopupType::Kind::logout);
    EXPECT_TRUE(window->isVisible()); // the question is not asked in a hidden window
    // answer() gives the popup's callback; false cancels, so the logout task must not run and the
    // username must stay.
    state->rootPopup().answer()(false); // cancelled
    EXPECT_EQ(logouts, 0);
    EXPECT_EQ(state->username(), QString("alice"));

    // The menu is not reopened: the state is unchanged, so the same Logout entry is triggered
    // again.
    entry(*controller->menu(), "Logout")->trigger();
    state->rootPopup().answer()(true);
    // The logout task is a coroutine, so the loop is spun until it has run and the popup is back
    // to empty.
    ASSERT_TRUE(kxtest::spinUntil([&] { return logouts == 1 && state->rootPopup().kind() == PopupType::Kind::empty; }));
    EXPECT_EQ(state->rootView(), RootStatus::login);
    EXPECT_EQ(state->username(), QString());
}

TEST(MainWindowTest, closingHidesWhileATrayIsThereAndQuitsWithout)
{
    // Captured by reference, so flipping it later changes the window's close rule without building
    // a new window.
    bool tray = true;
    MainWindow window([&] { return tray; });
    window.show();
    EXPECT_EQ(window.size(), QSize(MainWindow::width, MainWindow::height));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()); // fixed size
    EXPECT_FALSE(window.accessibleName().isEmpty());

    // With a tray, close() returns false: the close is refused and the window only hides.
    EXPECT_FALSE(window.close()); // hidden, not closed
    EXPECT_FALSE(window.isVisible());
    window.show();

    tray = false;
    int quitting = 0;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&] { ++quitting; });
    // close() is called from inside exec() so the quit it starts can end this loop; the watchdog
    // exits with 99 after five seconds, so a close that does not quit fails the exec() check
    // instead of hanging.
    QTimer::singleShot(0, &window, [&] { EXPECT_TRUE(window.close()); });
    QTimer watchdog;
    watchdog.callOnTimeout([] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0); // the close ended the event loop
    // aboutToQuit was seen exactly once, so one close started one quit.
    EXPECT_EQ(quitting, 1);
}

/// Keeps the platform's exposures of one window from everyone, as a desktop that maps nothing would.
class ExposureBlock : public QObject {
public:
    // Filtering on the whole application catches the event before the window's handle gets it; the
    // destructor removes the filter so later windows are exposed again.
    explicit ExposureBlock(QWidget &window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~ExposureBlock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true swallows only Expose events aimed at this window's QWindow; every other
        // event and every other window passes through.
        return event->type() == QEvent::Expose && watched == static_cast<QObject *>(m_window.windowHandle());
    }

private:
    QWidget &m_window;
};

TEST(MainWindowTest, theFirstFrameIsToldOnceExposedOrNot)
{
    struct Case {
        const char *name;
        bool exposed;
    };
    const Case cases[] = { { "exposed", true }, { "never exposed", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window([] { return false; });
        // Emplaced only in the unexposed case; declared after the window, so it is destroyed first
        // each iteration while the window it refers to still exists.
        std::optional<ExposureBlock> block;
        if (!c.exposed)
            block.emplace(window);
        int told = 0;
        QObject::connect(&window, &MainWindow::firstFrameShown, &window, [&] { ++told; });
        QElapsedTimer shown;
        shown.start();
        window.show();
        // Ten seconds is allowed so the unexposed case can outlast the start wait before the
        // signal comes.
        ASSERT_TRUE(kxtest::spinUntil([&] { return told > 0; }, std::chrono::seconds(10)));
        // Without an exposure the tray, the store and the keyring still come, after the wait (a timer
        // that long is a coarse one, which may end up to 5% early).
        EXPECT_EQ(shown.elapsed() >= MainWindow::unexposedStartWait.count() * 9 / 10, !c.exposed);
        // Shown a second time and then waited past the start wait plus half a second, so a second
        // firstFrameShown would have arrived by the check below.
        window.hide();
        window.show();
        // A predicate that is never true turns spinUntil into a plain wait that keeps the event
        // loop running throughout.
        kxtest::spinUntil([] { return false; }, MainWindow::unexposedStartWait + std::chrono::milliseconds(500));
        EXPECT_EQ(told, 1);
    }
}

// Claims on another thread: the claim blocks while it asks, and the first instance answers
// on this thread's loop.
SingleInstance::Claim claimBeside(const QString &folder)
{
    // claim starts at failed and is written by the other thread; done is atomic because this
    // thread reads it while the other sets it.
    std::atomic<bool> done = false;
    SingleInstance::Claim claim = SingleInstance::Claim::failed;
    std::thread other([&] {
        SingleInstance instance("KELDRIX", folder);
        claim = instance.claim();
        done = true;
    });
    EXPECT_TRUE(kxtest::spinUntil([&] { return done.load(); }));
    // Joined only after the spin: joining first would stop this thread's loop, on which the first
    // instance has to answer the blocked claim.
    other.join();
    return claim;
}

TEST(SingleInstanceTest, aSecondStartAsksTheFirstToComeForward)
{
    QTemporaryDir folder;
    SingleInstance first("KELDRIX", folder.path());
    // With nothing else at the folder the first claim gets to run and starts listening.
    ASSERT_EQ(first.claim(), SingleInstance::Claim::run);
    int asked = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++asked; });

    EXPECT_EQ(claimBeside(folder.path()), SingleInstance::Claim::handedOver);
    // The second start leaves once its request is written; the first reads it on its own loop.
    EXPECT_TRUE(kxtest::spinUntil([&] { return asked > 0; }));
    EXPECT_EQ(asked, 1);

    // A socket file left by a process that died does not stop the next start.
    SingleInstance later("Stale", folder.path());
    ASSERT_TRUE(writeFile(later.socketPath(), {}));
    EXPECT_EQ(later.claim(), SingleInstance::Claim::run);
}

TEST(SingleInstanceTest, aFirstInstanceThatTakesTheRequestButNeverAnswersIsNotTakenForAnswered)
{
    QTemporaryDir folder;
    SingleInstance probe("KELDRIX", folder.path());
    // A hung or stopped instance: its socket accepts, nothing reads or answers.
    kxtest::StandInHost hung(probe.socketPath());
    ASSERT_TRUE(hung.isListening());

    SingleInstance second("KELDRIX", folder.path());
    std::atomic<bool> done = false;
    std::thread other([&] {
        // The claim blocks for the whole answer time, so it runs on its own thread; a failed
        // EXPECT there is still recorded for this test.
        EXPECT_EQ(second.claim(), SingleInstance::Claim::notAnswering);
        done = true;
    });
    // It waits out the time a starting instance is given to answer.
    EXPECT_TRUE(kxtest::spinUntil([&] { return done.load(); }, std::chrono::seconds(40)));
    other.join();
    // The error names the socket path, so the message says which instance did not answer.
    EXPECT_TRUE(second.errorString().contains(probe.socketPath())) << second.errorString().toStdString();
    // The start did not take its place: the hung one keeps the socket.
    EXPECT_TRUE(hung.isListening());
}

TEST(SingleInstanceTest, whateverIsLeftAtItsPathsIsClearedWithoutFollowingIt)
{
    enum class Leftover { folder, file, linkToAFile, linkToASocket };
    struct Case {
        const char *name;
        bool atLock; // else at the socket's path
        Leftover leftover;
    };
    const Case cases[] = {
        { .name = "folder at the socket", .atLock = false, .leftover = Leftover::folder },
        { .name = "file at the socket", .atLock = false, .leftover = Leftover::file },
        { .name = "link to a file at the socket", .atLock = false, .leftover = Leftover::linkToAFile },
        { .name = "link to another program's socket", .atLock = false, .leftover = Leftover::linkToASocket },
        { .name = "folder at the lock", .atLock = true, .leftover = Leftover::folder },
        { .name = "file that is no lock at the lock", .atLock = true, .leftover = Leftover::file },
        { .name = "link to a file at the lock", .atLock = true, .leftover = Leftover::linkToAFile },
        { .name = "link to a socket at the lock", .atLock = true, .leftover = Leftover::linkToASocket },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder, elsewhere;
        SingleInstance first("KELDRIX", folder.path());
        // atLock picks whether the leftover is put at the lock's path or at the socket's path.
        const QString at = c.atLock ? first.lockPath() : first.socketPath();
        const QString kept = elsewhere.filePath("kept");
        ASSERT_TRUE(writeFile(kept, "somebody's data"));
        // stranger listens only in the linkToASocket case; its connection count must stay 0,
        // showing the claim did not follow the link to it.
        QLocalServer stranger;
        int strangerCalls = 0;
        QObject::connect(&stranger, &QLocalServer::newConnection, [&] { ++strangerCalls; });
        switch (c.leftover) {
        case Leftover::folder:
            ASSERT_TRUE(QDir().mkpath(at));
            ASSERT_TRUE(writeFile(at + "/inside", "somebody's data"));
            break;
        case Leftover::file:
            ASSERT_TRUE(writeFile(at, "neither a socket nor a lock\n"));
            break;
        case Leftover::linkToAFile:
            ASSERT_TRUE(QFile::link(kept, at));
            break;
        case Leftover::linkToASocket:
            // The link points at a live socket of another server, so following it would have
            // reached stranger.
            ASSERT_TRUE(stranger.listen(elsewhere.filePath("socket")));
            ASSERT_TRUE(QFile::link(stranger.fullServerName(), at));
            break;
        }

        // The claim clears the leftover and still gets to run; errorString is printed when it does
        // not.
        ASSERT_EQ(first.claim(), SingleInstance::Claim::run) << first.errorString().toStdString();
        // The guard holds: a second start is handed over, not run beside this one.
        EXPECT_EQ(claimBeside(folder.path()), SingleInstance::Claim::handedOver);
        // Lets stranger take any pending connection before its count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(strangerCalls, 0);
        // The file behind a link is neither written nor removed when the link is cleared.
        EXPECT_EQ(contents(kept), "somebody's data");
        if (c.leftover == Leftover::folder) {
            // Moved aside with what it held, never deleted with it.
            const QStringList aside = QDir(folder.path()).entryList({ "*.aside-*" }, QDir::Dirs);
            ASSERT_EQ(aside.size(), 1) << QDir(folder.path()).entryList().join(" ").toStdString();
            EXPECT_EQ(contents(folder.filePath(aside[0] + "/inside")), "somebody's data");
        }
    }
}

TEST(SingleInstanceTest, aGuardThatCannotBeSetUpSaysWhy)
{
    QTemporaryDir base;
    struct Case {
        const char *name;
        QString folder;
    };
    const Case cases[] = {
        { .name = "no such folder", .folder = base.filePath("missing") },
        // The lock can be made, but a socket's path holds at most 107 bytes.
        { .name = "a path too long to listen on", .folder = base.filePath(QString(110, 'x')) },
    };
    // Only the long folder is made; the missing one is left absent for the first case. The
    // temporary base plus a slash plus 110 characters is already past 107 bytes.
    ASSERT_TRUE(QDir().mkpath(cases[1].folder));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SingleInstance instance("KELDRIX", c.folder);
        EXPECT_EQ(instance.claim(), SingleInstance::Claim::failed);
        // Both ways of failing name the folder in errorString.
        EXPECT_TRUE(instance.errorString().contains(c.folder)) << instance.errorString().toStdString();
    }
}

} // namespace
