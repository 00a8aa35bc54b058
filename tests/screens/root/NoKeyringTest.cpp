// A desktop without any keyring: what needs one across runs is refused with the reason, told once per
// run at the first action it affects; the rest works from memory for the run.
#include "app/manager/AppManager.h"
#include "app/repository/SettingRepository.h"
#include "app/state/AppState.h"
#include "app/update/UpdateRepositoryImpl.h"
#include "screens/login/LoginViewModel.h"
#include "screens/root/SplashViewModel.h"
#include "screens/setting/SettingViewModel.h"
#include "tests/screens/detail/DetailFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"
#include "vpn/types/ConnectionNotification.h"

#include <gtest/gtest.h>

using namespace kx;
using kxtest::Reply;
using kxtest::Route;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

using Kind = PopupType::Kind;

class NoKeyringTest : public kxtest::DetailFixture {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("KELDRIX_NO_SECRET_SERVICE"))
            GTEST_SKIP() << "run through tests/support/with-no-secret-service.sh";
        DetailFixture::SetUp();
        // A run starts with nothing in memory: without a keyring no token outlived the last one.
        runTask(manager->flushKeychain());
        keychain->deleteToken();
        runTask(manager->loadKeychain());
    }
    /// The popup up, `empty` for none.
    Kind shownPopup() const { return state->isRootPopup() ? state->rootPopup().kind() : Kind::empty; }
    /// The popup view's button: the overlay closes (a notice waiting comes next).
    void answerPopup()
    {
        state->setIsRootPopup(false);
        settle();
    }
    std::unique_ptr<LoginViewModel> loginScreen()
    {
        state->setRootView(RootStatus::login);
        auto model = std::make_unique<LoginViewModel>(shared());
        EXPECT_TRUE(spinUntil([&] { return model->isRestored(); }));
        return model;
    }
};

TEST_F(NoKeyringTest, AutoLoginIsRefusedWithTheReasonOncePerRun)
{
    struct Start {
        bool autoLogin;
        Kind popup; // over the login screen the splash went to
    };
    // The first start without automatic log-in is not affected; the first with it is told, the next is not.
    const Start starts[] = {
        { .autoLogin = false, .popup = Kind::empty },
        { .autoLogin = true, .popup = Kind::keyringAbsent },
        { .autoLogin = true, .popup = Kind::empty },
    };
    int n = 0;
    for (const Start &start : starts) {
        SCOPED_TRACE(n++);
        runTask(manager->settingRepository()->setAutoLogin(start.autoLogin));
        state->setRootView(RootStatus::splash);
        answerPopup();
        SplashViewModel splash(
            shared(), [] {}, std::make_shared<UpdateRepositoryImpl>(*s_session));
        runTask(ViewModelTestAccess::start(splash));
        EXPECT_EQ(state->rootView(), RootStatus::login);
        EXPECT_EQ(shownPopup(), start.popup);
    }
}

TEST_F(NoKeyringTest, AnOpenVPNConnectThatCannotHandOverATokenIsRefusedWithTheReason)
{
    struct Case {
        const char *name;
        std::optional<QString> token; // what this run knows
        bool attempt;
        std::vector<Kind> popups;
    };
    const Case cases[] = {
        { .name = "no token: refused", .token = std::nullopt, .attempt = false, .popups = { Kind::keyringAbsent } },
        { .name = "logged in this run: connects", .token = QStringLiteral("R5"), .attempt = true, .popups = {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vpn = kxtest::FakeVPNControl();
        vpn.launchSysex = true;
        if (c.token)
            manager->saveRefreshToken(*c.token);
        runTask(manager->flushKeychain());

        VPNDetailViewModel &model = makeModel();
        show(model);
        model.setRadioIndex(0);
        log.clear();

        runTask(ViewModelTestAccess::action(model, VPNDetailViewModel::Action::connect));
        ASSERT_TRUE(spinUntil([&] { return log.count(QStringLiteral("Complete_VPN")) == 1 || vpn.waiting() == 1; }));
        if (c.attempt) {
            ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
            EXPECT_TRUE(vpn.holds[0]->isOpenVPN);
        } else {
            settle(50);
            EXPECT_TRUE(vpn.holds.empty());
            EXPECT_FALSE(ConnectionNotification::isSuccess(log.posted.front()));
        }
        EXPECT_EQ(log.popupKinds(), c.popups);
        failAttempt(model);
        ASSERT_TRUE(spinUntil([&] { return !model.isBusy(); }));
    }
}

// Ticking "automatic log-in" (on the login screen or in the settings) is the first thing the missing keyring
// takes away: said at once, once a run.
class TickAutoLoginTest : public NoKeyringTest, public ::testing::WithParamInterface<std::string> { };

TEST_P(TickAutoLoginTest, SaysAtOnceThatItCannotBeKept)
{
    std::unique_ptr<LoginViewModel> login;
    std::unique_ptr<SettingViewModel> settings;
    std::function<bool()> tick; // the box's state after the tick
    if (GetParam() == "login") {
        login = loginScreen();
        tick = [&] {
            runTask(ViewModelTestAccess::action(
                *login, LoginViewModel::Action::toggle(LoginViewModel::Checkbox::autologin)));
            return login->isCheckAutoLogin();
        };
    } else {
        settings = std::make_unique<SettingViewModel>(
            shared(), reset, AutostartEntry(QStringLiteral("KELDRIX"), QStringLiteral("/opt/keldrix/KELDRIX")));
        ASSERT_TRUE(spinUntil([&] { return settings->isLoaded(); }));
        tick = [&] {
            runTask(ViewModelTestAccess::action(
                *settings, SettingViewModel::Action::toggle(SettingCheckboxType::autoLogin)));
            return settings->isAutoLogin();
        };
    }
    ASSERT_TRUE(tick());
    EXPECT_EQ(shownPopup(), Kind::keyringAbsent);
    answerPopup();
    EXPECT_FALSE(tick());
    EXPECT_TRUE(tick());
    EXPECT_EQ(shownPopup(), Kind::empty) << "told once a run";
}

INSTANTIATE_TEST_SUITE_P(Screens, TickAutoLoginTest, ::testing::Values("login", "settings"));

// The box came ticked from an earlier run: the login with it says so once it has gone through.
TEST_F(NoKeyringTest, ALoginWithAutoLoginTickedSaysThatItCannotBeKept)
{
    runTask(manager->settingRepository()->setAutoLogin(true));
    s_api->setRoutes({ Route::on("POST", "/api/login")
                           .reply(Reply(200, R"({"status":true,"data":{"code":"0","message":"ok"}})",
                               { { "Authorization", "A9" }, { "QOVA-RT", "R9" }, { "Member-Type", "main" } })),
        Route::on("GET", "/api/v1/member").reply(200, R"({"status":true,"data":{"mberId":"member01"}})") });
    auto model = loginScreen();
    ASSERT_TRUE(model->isCheckAutoLogin());
    EXPECT_EQ(shownPopup(), Kind::empty) << "a restored box is no action";
    model->setText(LoginField::id, QStringLiteral("member01"));
    model->setText(LoginField::password, QStringLiteral("pw-1234"));
    runTask(ViewModelTestAccess::action(*model, LoginViewModel::Action::login()));
    EXPECT_EQ(state->rootView(), RootStatus::navigation);
    EXPECT_EQ(shownPopup(), Kind::keyringAbsent);
}

} // namespace
