// The window while a connect runs: the service's screen is taken away by the tray's "설정", "로그아웃"
// or quit, mid-attempt and mid-switch, through the real tray, root view, tab area and detail screen
// over the VPN control fake and the virtual clock. Afterwards no popup is left without a way out, the
// VPN is as the attempt (or the logout) left it, and nothing ran on a freed screen (under ASan).
#include "app/repository/ServiceRepository.h"
#include "app/state/AppState.h"
#include "app/state/Navigation.h"
#include "app/usecase/AccountUseCase.h"
#include "design/localization/Localization.h"
#include "screens/detail/VPNDetailView.h"
#include "screens/detail/VPNDetailViewModel.h"
#include "screens/popup/PopupView.h"
#include "screens/root/RootView.h"
#include "shell/MainWindow.h"
#include "shell/StatusBarController.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/screens/support/ScreenFixture.h"
#include "vpn/types/ConnectionNotification.h"

#include <QAbstractButton>
#include <QMenu>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::Route;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

using Kind = PopupType::Kind;

QByteArray serviceBody(const QString &subID)
{
    return QStringLiteral(R"({"status":true,"data":{"no":7,"subId":"%1","srvType":"static","pubIp":"203.0.113.5",)"
                          R"("endDate":"2099-01-01 00:00:00","payType":"normal","connectType":"disconnected",)"
                          R"("serviceEndedYn":"N","regDate":"2024-01-01 00:00:00","hasUnpaidOrder":false}})")
        .arg(subID)
        .toUtf8();
}

class ConnectingWindowTest : public kxtest::ScreenFixture {
protected:
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<StatusBarController> tray;
    RootView *root = nullptr;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        registerDesignFonts();
        s_api->setRoutes({
            Route::on("GET", "/api/v1/config/version/mac").reply(200, "{}", {}, 20000),
            Route::on("GET", "/api/v2/app/service/S1").reply(200, serviceBody(QStringLiteral("S1"))),
            Route::on("GET", "/api/v2/app/service/S2").reply(200, serviceBody(QStringLiteral("S2"))),
            Route::on("POST", "/api/v2/app/terminate")
                .reply(200, R"({"status":true,"data":{"code":"0","message":"ok"}})"),
            Route::on("POST", "/api/v2/app/connect")
                .reply(200,
                    R"({"status":true,"data":{"pip":"198.51.100.7","sip":"10.0.0.1","aid":"user","apw":"pass","cert":"CERT"}})"),
            Route::on("POST", "/api/v2/app/terminated").reply(200),
        });
        state->setUsername(QStringLiteral("demo"));
        state->setUserMemberType(MemberType::main);
        showWindow();
        state->setRootView(RootStatus::navigation);
        state->setCurrentTab(Tab::vpn);
        settle();
    }

    /// The window as the application makes it: the root view with its popup layer, and the tray.
    void showWindow()
    {
        window = std::make_unique<MainWindow>([] { return false; });
        const auto logout = [this] { return manager->accountUseCase().logout(); };
        root = new RootView(RootContext {
            shared(),
            *s_session,
            [this] { vpn.currentVPN.reset(); },
            logout,
            [this](QString) -> QCoro::Task<void> { co_await vpn.disconnect(); },
        });
        root->addPopupLayer();
        window->setRootView(root);
        window->show();
        tray = std::make_unique<StatusBarController>(*state, window.get(), logout);
    }

    void TearDown() override
    {
        tray.reset();
        window.reset();
        settle();
        ScreenFixture::TearDown();
    }

    VPNDetailView *detail() const { return root->findChild<VPNDetailView *>(); }
    PopupView *popupView() const { return root->findChild<PopupView *>(); }

    /// The service's screen, shown and loaded.
    VPNDetailView &openDetail(const QString &subID)
    {
        state->navigation().push(Navigation::serviceDetail(subID));
        EXPECT_TRUE(spinUntil([&] { return detail() && !detail()->viewModel().isShowIndicator(); }));
        return *detail();
    }
    void chooseInTray(const char *key)
    {
        tray->buildMenu();
        const QString name = design::Localization::localized(key);
        for (QAction *action : tray->menu()->actions()) {
            if (action->text() == name) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no tray entry " << key;
    }
    /// Presses the popup's button at `index` (0: the left one), as a person does.
    void pressPopupButton(int index)
    {
        const auto buttons = popupView()->buttons();
        ASSERT_GT(buttons.size(), index);
        buttons[index]->click();
    }
    /// The popup up now has a way out (a button), or none is up.
    ::testing::AssertionResult noStuckPopup() const
    {
        if (!state->isRootPopup())
            return ::testing::AssertionSuccess();
        if (!popupView()->buttons().isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "popup " << int(state->rootPopup().kind()) << " has no way out";
    }
    int failurePopups() const
    {
        int n = 0;
        for (const Kind kind : log.popupKinds())
            n += kind == Kind::failConnect;
        return n;
    }
};

enum class Away { settings, logout, quit };

struct Case {
    const char *name;
    Away away;
    bool switching; // another service's VPN is up: the connect is a switch
    bool comesUp;
};

TEST_F(ConnectingWindowTest, TheScreenGoesWhileItsConnectRuns)
{
    const Case cases[] = {
        { .name = "tray settings mid-attempt, up", .away = Away::settings, .switching = false, .comesUp = true },
        { .name = "tray settings mid-attempt, fails", .away = Away::settings, .switching = false, .comesUp = false },
        { .name = "tray settings mid-switch, up", .away = Away::settings, .switching = true, .comesUp = true },
        { .name = "tray logout mid-attempt", .away = Away::logout, .switching = false, .comesUp = true },
        { .name = "tray logout mid-switch", .away = Away::logout, .switching = true, .comesUp = true },
        { .name = "quit mid-attempt", .away = Away::quit, .switching = false, .comesUp = true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vpn = kxtest::FakeVPNControl();
        keychain->setToken(QStringLiteral("R1"));
        state->setUsername(QStringLiteral("demo"));
        state->setRootView(RootStatus::navigation);
        state->setCurrentTab(Tab::vpn);
        settle();
        if (c.switching)
            vpn.setUp(VPNType::ikev2, QStringLiteral("S2"));
        VPNDetailView &screen = openDetail(QStringLiteral("S1"));
        log.clear();
        screen.viewModel().perform(VPNDetailViewModel::Action::connect);
        if (c.switching) {
            ASSERT_TRUE(spinUntil([&] { return state->rootPopup().kind() == Kind::duplicateConnect; }));
            clock.setAutoAdvance(false);
            pressPopupButton(1); // OK
            // Time moves only until the other service's VPN is being stopped.
            ASSERT_TRUE(spinUntil([&] {
                if (vpn.disconnects == 1)
                    return clock.sleepers() > 0;
                clock.advanceToNext();
                return false;
            }));
            ASSERT_EQ(state->rootPopup().kind(), Kind::disconnect);
        } else {
            ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
            ASSERT_EQ(state->rootPopup().kind(), Kind::connect);
        }

        switch (c.away) {
        case Away::settings:
            chooseInTray("Setting");
            break;
        case Away::logout:
            chooseInTray("Logout");
            ASSERT_EQ(state->rootPopup().kind(), Kind::logout);
            pressPopupButton(1); // OK
            break;
        case Away::quit:
            // The tray's "종료" ends the event loop (which would end this test's loops too); what the program
            // then does: the attempt first, then the window.
            runTask(attempts->endForQuit());
            tray.reset();
            window.reset();
            break;
        }
        settle();
        clock.setAutoAdvance(true);
        if (c.away != Away::quit)
            ASSERT_TRUE(spinUntil([&] { return !detail(); })) << "the service's screen went";

        // The attempt runs to its end, or the logout or quit ended it.
        ASSERT_TRUE(spinUntil([&] {
            if (vpn.waiting())
                vpn.release(c.comesUp);
            return !attempts->isRunning() && kx::runningDetachedTasks().isEmpty();
        })) << "the attempt or the logout did not end";
        settle(50);

        switch (c.away) {
        case Away::settings:
            EXPECT_EQ(state->currentTab(), Tab::setting);
            EXPECT_TRUE(noStuckPopup());
            if (c.comesUp) {
                EXPECT_FALSE(state->isRootPopup());
                ASSERT_TRUE(vpn.currentVPN);
                EXPECT_EQ(vpn.currentVPN->subID, QStringLiteral("S1"));
                const auto stored = runTask(manager->serviceRepository()->getService());
                ASSERT_TRUE(stored) << "the record is stored with the address, screen or not";
                EXPECT_EQ(stored->publicIP, QStringLiteral("198.51.100.7"));
            } else {
                EXPECT_EQ(state->rootPopup().kind(), Kind::failConnect) << "a failure after navigation is shown";
                EXPECT_FALSE(vpn.currentVPN);
                pressPopupButton(0);
                settle();
                EXPECT_FALSE(state->isRootPopup());
            }
            break;
        case Away::logout:
            EXPECT_EQ(state->rootView(), RootStatus::login);
            EXPECT_FALSE(state->isRootPopup()) << "nothing is left over the login screen";
            EXPECT_EQ(failurePopups(), 0) << "the logout's cancel is silent";
            EXPECT_FALSE(vpn.currentVPN) << "the logout stopped the VPN";
            EXPECT_EQ(vpn.holds.size(), c.switching ? 0u : 1u) << "no attempt started after the logout";
            break;
        case Away::quit:
            EXPECT_EQ(failurePopups(), 0) << "the quit's cancel is silent";
            EXPECT_FALSE(vpn.currentVPN) << "the quit stopped the VPN";
            EXPECT_EQ(log.count(ConnectionNotification::completeVPN), 0);
            // The next case needs a window again.
            showWindow();
            break;
        }
        runTask(manager->serviceRepository()->deleteService());
    }
}

} // namespace
