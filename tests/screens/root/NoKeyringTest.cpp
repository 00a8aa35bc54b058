// A desktop without any keyring: what needs one across runs is refused with the reason, told once per
// run at the first action it affects; the rest works from memory for the run.
#include "app/manager/AppManager.h"
#include "app/repository/SettingRepository.h"
#include "app/state/AppState.h"
#include "app/update/UpdateRepositoryImpl.h"
#include "screens/root/SplashViewModel.h"
#include "tests/screens/detail/DetailFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"
#include "vpn/types/ConnectionNotification.h"

#include <gtest/gtest.h>

using namespace kx;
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
        state->showPopup(PopupType());
        SplashViewModel splash(
            shared(), [] {}, std::make_shared<UpdateRepositoryImpl>(*s_session));
        runTask(ViewModelTestAccess::start(splash));
        EXPECT_EQ(state->rootView(), RootStatus::login);
        EXPECT_EQ(state->rootPopup().kind(), start.popup);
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

} // namespace
