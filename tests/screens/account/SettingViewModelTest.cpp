// The settings screen's view model: loading, the save table, the VPN reset and the logout.
#include "screens/setting/SettingViewModel.h"

#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "design/localization/Localization.h"
#include "tests/screens/account/AccountFixture.h"
#include "tests/screens/support/EveryChangeTold.h"
#include "tests/screens/support/ViewModelTestAccess.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::expectEveryChangeTold;
using kxtest::Route;
using kxtest::runTask;

namespace {

// Fixture for the settings screen. Each model is built with the shared reset fake and an autostart
// entry under a fixed name and path, and the helpers read and write the options file directly,
// bypassing the model.
class SettingViewModelTest : public kxtest::AccountFixture {
protected:
    std::unique_ptr<SettingViewModel> make()
    {
        // LoadsTheStoredChoices enables an entry with the same name and path, which is how the
        // model comes to see startup as on.
        auto model = std::make_unique<SettingViewModel>(
            shared(), reset, AutostartEntry(QStringLiteral("KELDRIX"), QStringLiteral("/opt/keldrix/KELDRIX")));
        // Waits for the model to load its stored choices, then clears popups so a test sees only
        // its own.
        EXPECT_TRUE(kxtest::spinUntil([&] { return model->isLoaded(); }));
        popups.clear();
        return model;
    }
    /// What a fresh store over the same file reads.
    std::pair<std::optional<QString>, std::optional<QString>> storedShortcuts() const
    {
        SettingRepositoryImpl settings(file.open());
        return { runTask(settings.getShortcutConnect()), runTask(settings.getShortcutDisconnect()) };
    }
    bool storedAutoLogin() const { return runTask(SettingRepositoryImpl(file.open()).getAutoLogin()); }
    // Writes the options straight to the file, setting the starting state that a model built
    // afterwards loads.
    void store(const QString &connect, const QString &disconnect, bool autoLogin) const
    {
        SettingRepositoryImpl settings(file.open());
        runTask(settings.setShortcutConnect(connect));
        runTask(settings.setShortcutDisconnect(disconnect));
        runTask(settings.setAutoLogin(autoLogin));
    }
};

// The key list has fifteen entries: the localized Not_Use first, then the fourteen keys
// "1234567890QWAS". An unset connect index shows the Not_Use entry.
TEST_F(SettingViewModelTest, LoadsTheStoredChoices)
{
    auto empty = make();
    ASSERT_EQ(empty->keyList().size(), 15);
    EXPECT_EQ(empty->keyList().first(), design::Localization::localized(QStringLiteral("Not_Use")));
    EXPECT_EQ(empty->keyList().mid(1).join(QString()), QStringLiteral("1234567890QWAS"));
    EXPECT_FALSE(empty->indexConnect());
    EXPECT_EQ(empty->keyText(empty->indexConnect()), empty->keyList().first());
    EXPECT_FALSE(empty->isAutoLogin());
    EXPECT_FALSE(empty->isCheckStartup());

    // A key the list does not have ("Z") leaves its index unset.
    store(QStringLiteral("Q"), QStringLiteral("Z"), true);
    AutostartEntry(QStringLiteral("KELDRIX"), QStringLiteral("/opt/keldrix/KELDRIX")).setEnabled(true);
    auto stored = make();
    EXPECT_EQ(stored->indexConnect(), 11);
    EXPECT_FALSE(stored->indexDisconnect());
    EXPECT_TRUE(stored->isAutoLogin());
    EXPECT_TRUE(stored->isCheckStartup());

    // Indices that name no entry count as none.
    stored->setIndexConnect(15);
    EXPECT_FALSE(stored->indexConnect());
    stored->setIndexDisconnect(-1);
    EXPECT_FALSE(stored->indexDisconnect());
}

// One row per save. connect and disconnect are the chosen list indices, and fault says what write
// is made to fail. The stored fields are what the file holds afterwards, entry says whether the
// autostart file exists, and the window fields are the shortcuts the app state reports.
struct SaveCase {
    const char *name;
    std::optional<int> connect;
    std::optional<int> disconnect;
    bool autoLogin;
    bool startup;
    enum Fault { none, settingsTable, autostartFolder } fault;
    QStringList popups;
    std::optional<QString> storedConnect;
    std::optional<QString> storedDisconnect;
    bool storedAutoLogin;
    bool entry;
    std::optional<QChar> windowConnect;
    std::optional<QChar> windowDisconnect;
};

TEST_F(SettingViewModelTest, SaveStoresEveryChoiceOrSaysItCouldNot)
{
    // Stored before each case: connect "2", disconnect "3", auto login off, no autostart entry.
    const std::optional<QString> two = QStringLiteral("2"), three = QStringLiteral("3");
    // Equal keys keep the stored keys but still save the switches. A refused write saves nothing.
    // A failed autostart write still stores the keys and auto login, yet the app state keeps its
    // old shortcuts. Entry 0 and unset both clear a stored key.
    const SaveCase cases[] = {
        { .name = "two keys",
            .connect = 11,
            .disconnect = 14,
            .autoLogin = true,
            .startup = true,
            .fault = SaveCase::none,
            .popups = { "show:saveSetting" },
            .storedConnect = QStringLiteral("Q"),
            .storedDisconnect = QStringLiteral("S"),
            .storedAutoLogin = true,
            .entry = true,
            .windowConnect = QChar('q'),
            .windowDisconnect = QChar('s') },
        { .name = "entry 0 and unset clear both",
            .connect = 0,
            .disconnect = std::nullopt,
            .autoLogin = false,
            .startup = false,
            .fault = SaveCase::none,
            .popups = { "show:saveSetting" },
            .storedConnect = std::nullopt,
            .storedDisconnect = std::nullopt,
            .storedAutoLogin = false,
            .entry = false,
            .windowConnect = std::nullopt,
            .windowDisconnect = std::nullopt },
        { .name = "equal keys keep the stored ones, switches saved",
            .connect = 1,
            .disconnect = 1,
            .autoLogin = true,
            .startup = true,
            .fault = SaveCase::none,
            .popups = { "show:shortcutFail" },
            .storedConnect = two,
            .storedDisconnect = three,
            .storedAutoLogin = true,
            .entry = true,
            .windowConnect = QChar('2'),
            .windowDisconnect = QChar('3') },
        { .name = "a refused write",
            .connect = 11,
            .disconnect = 14,
            .autoLogin = true,
            .startup = true,
            .fault = SaveCase::settingsTable,
            .popups = { "show:saveFail" },
            .storedConnect = two,
            .storedDisconnect = three,
            .storedAutoLogin = false,
            .entry = false,
            .windowConnect = QChar('2'),
            .windowDisconnect = QChar('3') },
        { .name = "equal keys and a refused write",
            .connect = 1,
            .disconnect = 1,
            .autoLogin = true,
            .startup = false,
            .fault = SaveCase::settingsTable,
            .popups = { "show:shortcutFail", "show:saveFail" },
            .storedConnect = two,
            .storedDisconnect = three,
            .storedAutoLogin = false,
            .entry = false,
            .windowConnect = QChar('2'),
            .windowDisconnect = QChar('3') },
        { .name = "start at login cannot be written",
            .connect = 11,
            .disconnect = 14,
            .autoLogin = true,
            .startup = true,
            .fault = SaveCase::autostartFolder,
            .popups = { "show:saveFail" },
            .storedConnect = QStringLiteral("Q"),
            .storedDisconnect = QStringLiteral("S"),
            .storedAutoLogin = true,
            .entry = false,
            .windowConnect = QChar('2'),
            .windowDisconnect = QChar('3') },
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes any write refusal and autostart file left by the previous case before the
        // baseline is written again.
        allowWritesTo(QStringLiteral("Setting"));
        QFile::remove(autostartPath());
        store(QStringLiteral("2"), QStringLiteral("3"), false);
        // A store whose save failed keeps its changes for the next save: each case starts afresh.
        state.reset();
        manager = std::make_unique<AppManager>(file.container, keychain, api, vpn);
        api.initialize(
            s_api->baseURL().toString(), std::nullopt, std::nullopt, *s_session, OSPlatform::macOS, false, *manager);
        state = std::make_unique<AppState>(manager->userRepository(), manager->settingRepository());
        // Waits until the new state has finished loading before watching it.
        ASSERT_TRUE(kxtest::spinUntil([&] { return !state->isLoading(); }));
        watch(*state);
        if (c.fault == SaveCase::settingsTable)
            refuseWritesTo(QStringLiteral("Setting"));
        // A plain file named autostart where the folder would be, so the entry file cannot be
        // created beneath it.
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        if (c.fault == SaveCase::autostartFolder) {
            QDir(config.path()).removeRecursively();
            QDir().mkpath(config.path());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            blocker.close();
        }

        auto model = make();
        model->setIndexConnect(c.connect);
        model->setIndexDisconnect(c.disconnect);
        // A toggle flips the switch, so it is sent only when the loaded value differs from the one
        // the case wants.
        if (model->isAutoLogin() != c.autoLogin)
            runTask(
                ViewModelTestAccess::action(*model, SettingViewModel::Action::toggle(SettingCheckboxType::autoLogin)));
        if (model->isCheckStartup() != c.startup)
            runTask(
                ViewModelTestAccess::action(*model, SettingViewModel::Action::toggle(SettingCheckboxType::startup)));
        runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::save()));

        EXPECT_EQ(popups, c.popups);
        // The blocking file is removed so the next case can create the autostart folder again.
        if (c.fault == SaveCase::autostartFolder)
            blocker.remove();
        // The triggers stay in the file: read what it holds, not what a write would do.
        EXPECT_EQ(storedShortcuts(), std::make_pair(c.storedConnect, c.storedDisconnect));
        EXPECT_EQ(storedAutoLogin(), c.storedAutoLogin);
        EXPECT_EQ(QFileInfo::exists(autostartPath()), c.entry);
        EXPECT_EQ(state->connectShortcut(), c.windowConnect);
        EXPECT_EQ(state->disconnectShortcut(), c.windowDisconnect);
        // The screen keeps showing the user's choices.
        EXPECT_EQ(model->isAutoLogin(), c.autoLogin);
        EXPECT_EQ(model->isCheckStartup(), c.startup);
    }
}

// Toggling changes only the model's memory: auto login is not stored and no autostart entry is
// created.
TEST_F(SettingViewModelTest, ToggleFlipsOnlyItsOwnSwitchInMemory)
{
    auto model = make();
    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::toggle(SettingCheckboxType::autoLogin)));
    EXPECT_TRUE(model->isAutoLogin());
    EXPECT_FALSE(model->isCheckStartup());
    EXPECT_FALSE(model->isSaveID());
    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::toggle(SettingCheckboxType::saveID)));
    EXPECT_TRUE(model->isSaveID());
    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::toggle(SettingCheckboxType::autoLogin)));
    EXPECT_FALSE(model->isAutoLogin());
    EXPECT_FALSE(storedAutoLogin());
    EXPECT_FALSE(QFileInfo::exists(autostartPath()));
}

// One row per reset outcome. The last two fields are the number of session-end requests expected
// and whether the reset fake still marks a session end as due afterwards.
struct ResetCase {
    const char *name;
    std::optional<QString> subID;
    bool needTerminated;
    bool stopFails;
    int terminateStatus;
    QStringList popups;
    int terminateRequests;
    bool needTerminatedAfter;
};

// A confirmed reset always stops the VPN once and always uninstalls. A session end is requested
// only when it is due and a sub ID exists, and only after a successful stop. Success posts
// List_Refresh and resetComplete; a failed stop or a refused session end posts resetFail and
// leaves the mark set.
TEST_F(SettingViewModelTest, VPNResetAfterOK)
{
    const QByteArray ok = R"({"status":true,"data":{"code":"0","message":"ok"}})";
    const ResetCase cases[] = {
        { .name = "session end due",
            .subID = QStringLiteral("sub-1"),
            .needTerminated = true,
            .stopFails = false,
            .terminateStatus = 200,
            .popups = { "post:indicator", "post:List_Refresh", "post:resetComplete" },
            .terminateRequests = 1,
            .needTerminatedAfter = false },
        { .name = "no session end due",
            .subID = QStringLiteral("sub-1"),
            .needTerminated = false,
            .stopFails = false,
            .terminateStatus = 200,
            .popups = { "post:indicator", "post:List_Refresh", "post:resetComplete" },
            .terminateRequests = 0,
            .needTerminatedAfter = false },
        { .name = "no current VPN: the mark stays",
            .subID = std::nullopt,
            .needTerminated = true,
            .stopFails = false,
            .terminateStatus = 200,
            .popups = { "post:indicator", "post:List_Refresh", "post:resetComplete" },
            .terminateRequests = 0,
            .needTerminatedAfter = true },
        { .name = "stop fails",
            .subID = QStringLiteral("sub-1"),
            .needTerminated = true,
            .stopFails = true,
            .terminateStatus = 200,
            .popups = { "post:indicator", "post:resetFail" },
            .terminateRequests = 0,
            .needTerminatedAfter = true },
        { .name = "session end refused",
            .subID = QStringLiteral("sub-1"),
            .needTerminated = true,
            .stopFails = false,
            .terminateStatus = 500,
            .popups = { "post:indicator", "post:resetFail" },
            .terminateRequests = 1,
            .needTerminatedAfter = true },
    };
    for (const ResetCase &c : cases) {
        SCOPED_TRACE(c.name);
        s_api->clearLog();
        s_api->setRoutes({ Route::on("POST", "/api/v2/app/terminated").reply(c.terminateStatus, ok) });
        api.setAccessToken(QStringLiteral("A1"));
        api.setRefreshToken(QStringLiteral("R1"));
        // A fresh fake per case, so its stop and uninstall counters start at zero.
        reset = kxtest::FakeReset();
        reset.subID = c.subID;
        reset.needTerminated = c.needTerminated;
        reset.stopFails = c.stopFails;
        auto model = make();
        runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::reset()));
        // The reset action only asks for confirmation; nothing starts until the popup is answered.
        ASSERT_EQ(popups, QStringList { "show:reset" });
        state->rootPopup().answer()(true);
        // Answering true starts the reset, which runs asynchronously; the wait ends once uninstall
        // has been counted.
        ASSERT_TRUE(kxtest::spinUntil([&] { return reset.uninstalls == 1; }));
        // The first popup is the confirmation; the rest are what the reset itself showed.
        EXPECT_EQ(popups.mid(1), c.popups);
        EXPECT_EQ(count("POST", "/api/v2/app/terminated"), c.terminateRequests);
        if (c.terminateRequests) {
            // The session-end request names the sub ID in its JSON body.
            EXPECT_EQ(s_api->requests().last().body, QByteArray(R"({"subId":"sub-1"})"));
        }
        EXPECT_EQ(reset.needTerminated, c.needTerminatedAfter);
        EXPECT_EQ(reset.stops, 1);
    }
}

// A cancel answer does nothing. An answer given after the model was destroyed does nothing either,
// even after events are processed and the clock moves five seconds on.
TEST_F(SettingViewModelTest, VPNResetAnsweredCancelOrAfterTheScreenWentDoesNothing)
{
    reset.subID = QStringLiteral("sub-1");
    reset.needTerminated = true;
    auto model = make();
    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::reset()));
    const PopupType cancelled = state->rootPopup();
    cancelled.answer()(false);
    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::reset()));
    const PopupType orphaned = state->rootPopup();
    // The model is destroyed before the second confirmation is answered.
    model.reset();
    orphaned.answer()(true);
    QCoreApplication::processEvents();
    clock.advance(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    EXPECT_EQ(popups, (QStringList { "show:reset", "show:reset" }));
    EXPECT_EQ(reset.stops, 0);
    EXPECT_EQ(reset.uninstalls, 0);
}

// Once the reset has started, destroying the model does not stop it: the uninstall still runs and
// resetComplete is posted.
TEST_F(SettingViewModelTest, TheResetFinishesWhenTheScreenGoesAwayMeanwhile)
{
    reset.subID = QStringLiteral("sub-1");
    auto model = make();
    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::reset()));
    state->rootPopup().answer()(true);
    ASSERT_TRUE(kxtest::spinUntil([&] { return reset.stops == 1; }));
    model.reset();
    ASSERT_TRUE(kxtest::spinUntil([&] { return reset.uninstalls == 1; }));
    EXPECT_EQ(popups.last(), QStringLiteral("post:resetComplete"));
}

// Answering false keeps the navigation view. Answering true logs out even though the settings
// model is destroyed: the VPN is disconnected once, the tokens are cleared from the API and the
// keychain, the window returns to login, and the stored user is deleted because Save ID is off.
TEST_F(SettingViewModelTest, LogoutAfterOKReturnsToTheLoginScreen)
{
    // The user record is stored first so that its deletion by the logout can be observed.
    runTask(manager->userRepository()->setUserInfo(QStringLiteral("member01"), QStringLiteral("main")));
    state->setUsername(QStringLiteral("member01"));
    auto model = make();

    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::logout()));
    ASSERT_EQ(popups, QStringList { "show:logout" });
    state->rootPopup().answer()(false);
    EXPECT_EQ(state->rootView(), RootStatus::navigation);

    runTask(ViewModelTestAccess::action(*model, SettingViewModel::Action::logout()));
    const PopupType confirm = state->rootPopup();
    // The settings screen goes as the window returns to login; the logout goes on.
    confirm.answer()(true);
    model.reset();
    // The logout continues after the model is gone, so the test waits for the final empty popup.
    ASSERT_TRUE(kxtest::spinUntil([&] { return popups.last() == QStringLiteral("show:empty"); }));
    EXPECT_EQ(popups, (QStringList { "show:logout", "show:logout", "show:indicator", "show:empty" }));
    EXPECT_EQ(state->rootView(), RootStatus::login);
    EXPECT_TRUE(state->username().isEmpty());
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_FALSE(api.accessToken());
    EXPECT_FALSE(api.refreshToken());
    EXPECT_FALSE(keychain->getToken());
    // Save ID was off: the stored user is gone too.
    EXPECT_FALSE(runTask(UserRepositoryImpl(file.open()).getUserID()));
}

// What the card shows moves only with its signal: the view redraws its switches, boxes and lists on
// `changed` and would otherwise keep showing the old choice.
TEST_F(SettingViewModelTest, EveryChangeTheCardShowsIsTold)
{
    using Case = kxtest::ChangeCase<SettingViewModel>;
    // toggle turns a switch type into a step that runs its toggle action to completion.
    const auto toggle = [](SettingCheckboxType type) {
        return [type](SettingViewModel &model) {
            runTask(ViewModelTestAccess::action(model, SettingViewModel::Action::toggle(type)));
        };
    };
    // "An index that names no entry" first sets index 3, so moving to 15 turns it to unset, which
    // counts as a change. "The stored choices read again" writes the file during preparation and
    // expects appear to reload the keys and auto login.
    const Case cases[] = {
        { "the switches turned", {},
            [&](SettingViewModel &model) {
                for (const auto type :
                    { SettingCheckboxType::autoLogin, SettingCheckboxType::startup, SettingCheckboxType::saveID })
                    toggle(type)(model);
            },
            { "isAutoLogin", "isCheckStartup", "isSaveID" } },
        { "keys chosen", {},
            [](SettingViewModel &model) {
                model.setIndexConnect(3);
                model.setIndexDisconnect(4);
            },
            { "connectIndex", "disconnectIndex" } },
        { "an index that names no entry", [](SettingViewModel &model) { model.setIndexConnect(3); },
            [](SettingViewModel &model) { model.setIndexConnect(15); }, { "connectIndex" } },
        { "a list opened", {}, [](SettingViewModel &model) { model.setIsShowDisconnectList(true); },
            { "isShowDisconnectList" } },
        { "the stored choices read again",
            [this](SettingViewModel &) { store(QStringLiteral("Q"), QStringLiteral("W"), true); },
            [](SettingViewModel &model) {
                runTask(ViewModelTestAccess::action(model, SettingViewModel::Action::appear()));
            },
            { "connectIndex", "disconnectIndex", "isAutoLogin" } },
    };
    // Each case gets a fresh model, so no earlier case's changes are counted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = make();
        expectEveryChangeTold(*model, c);
    }
}

} // namespace
