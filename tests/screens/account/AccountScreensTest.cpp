// The login and settings screens built headless over real view models: geometry against the
// layout numbers, region colours in a grab, and the user's events reaching the model.
#include "app/utility/Utility.h"
#include "design/button/DesignButton.h"
#include "design/dropdown/BoxDropdownList.h"
#include "design/font/FontLoader.h"
#include "design/input/TextFields.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "design/toggle/OutlineCircleToggle.h"
#include "design/toggle/SquareCheckbox.h"
#include "screens/common/TitleViews.h"
#include "screens/login/LoginView.h"
#include "screens/login/LoginViewModel.h"
#include "screens/root/ScreenFactory.h"
#include "screens/setting/SettingView.h"
#include "screens/setting/SettingViewModel.h"
#include "tests/screens/account/AccountFixture.h"
#include "theme/preset/InputPresets.h"
#include "theme/preset/LabelPresets.h"
#include "theme/token/Theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::Route;
using kxtest::runTask;

namespace {

/// `widget`'s rectangle in `root`'s coordinates.
QRect in(QWidget *root, QWidget *widget)
{
    // mapTo needs root to be an ancestor of widget. QRect's right and bottom are inclusive, hence
    // the + 1 in the gap checks below.
    return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
}

class AccountScreensTest : public kxtest::AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        // The faces the application registers at start, so the texts take their real sizes.
        static const bool registered = [] {
            using design::FontType;
            // Runs only on the first SetUp, because the static is initialised once per process;
            // later tests reuse the loaded faces.
            design::FontLoader::loadModuleFont(QList<FontType> { FontType::pretendardBold, FontType::pretendardSemiBold,
                FontType::pretendardMedium, FontType::pretendardRegular });
            return true;
        }();
        (void)registered;
    }
    void settleLayout(QWidget &view)
    {
        // Pumps the event loop five times while moving the fixture's clock 100 ms each round, 500
        // ms in all, so queued layouts and timed updates settle before geometry is read.
        view.show();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            clock.advance(std::chrono::milliseconds(100));
        }
    }
};

TEST_F(AccountScreensTest, LoginFormStandsWhereTheLayoutSays)
{
    state->setRootView(RootStatus::login);
    LoginView view(new LoginViewModel(shared()));
    view.resize(430, 612);
    ASSERT_TRUE(kxtest::spinUntil([&] { return view.viewModel().isRestored(); }));
    settleLayout(view);
    LoginContentView *content = view.content();

    const QRect card = in(&view, content->card());
    const QRect version = in(&view, content->versionText());
    // The card sits 20 from each side of the 430-wide view, so its width is 430 - 2 × 20 = 390.
    EXPECT_EQ(card.topLeft(), QPoint(20, 62));
    EXPECT_EQ(card.width(), 390);
    // The version text ends 30 above the 612 bottom, stands 40 below the card and is centred on
    // 215, half of 430.
    EXPECT_EQ(version.bottom() + 1, 612 - 30);
    EXPECT_EQ(version.top() - (card.bottom() + 1), 40);
    EXPECT_NEAR(version.left() + version.width() / 2.0, 215, 0.5);

    const QRect logo = in(&view, content->logo());
    EXPECT_EQ(logo.size(), QSize(166, 20));
    EXPECT_EQ(logo.top(), card.top() + 50);
    EXPECT_NEAR(logo.left() + logo.width() / 2.0, card.left() + card.width() / 2.0, 0.5);

    const QRect id = in(&view, content->idField());
    const QRect password = in(&view, content->passwordField());
    const QRect login = in(&view, content->loginButton());
    const QRect saveID = in(&view, content->saveIDButton());
    const QRect autoLogin = in(&view, content->autoLoginButton());
    // Fields start 30 inside the card, so they are 390 - 2 × 30 = 330 wide. The checkbox row adds
    // 8 to the usual 12 gap.
    EXPECT_EQ(id.top() - (logo.bottom() + 1), 40);
    EXPECT_EQ(id.left(), card.left() + 30);
    EXPECT_EQ(id.width(), 330);
    EXPECT_EQ(password.top() - (id.bottom() + 1), 12);
    EXPECT_EQ(login.top() - (password.bottom() + 1), 12);
    EXPECT_EQ(login.width(), 330);
    EXPECT_EQ(saveID.top() - (login.bottom() + 1), 12 + 8);
    EXPECT_EQ(saveID.left(), card.left() + 30);
    EXPECT_EQ(autoLogin.left() - (saveID.right() + 1), 16);

    const QRect links = in(&view, content->linksRow());
    EXPECT_EQ(links.top() - (saveID.bottom() + 1), 40);
    EXPECT_NEAR(links.left() + links.width() / 2.0, card.left() + card.width() / 2.0, 0.5);
    EXPECT_EQ(content->errorMessageY(), links.bottom() + 1);

    // Regions of the grab: the card's free area is white, the backdrop around it is not the card.
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(card.left() + 5, card.bottom() - 5), QColor(Qt::white));
    // With no login attempted, the error line stays hidden.
    EXPECT_FALSE(content->errorLine()->isVisible());
}

TEST_F(AccountScreensTest, TheErrorLineStandsFortyPointsUnderTheLinksAndAClickClearsIt)
{
    // The login route answers 401, which the model reports as the ID and password mismatch line.
    s_api->setRoutes({ Route::on("POST", "/api/login").reply(401, R"({"code":"E401","message":"bad"})") });
    // The refresh token and the keychain token are cleared, so no token is held when the screen
    // starts.
    api.setRefreshToken(std::nullopt);
    runTask(manager->flushKeychain());
    keychain->deleteToken();
    state->setRootView(RootStatus::login);
    LoginView view(new LoginViewModel(shared()));
    view.resize(430, 612);
    ASSERT_TRUE(kxtest::spinUntil([&] { return view.viewModel().isRestored(); }));
    settleLayout(view);
    LoginContentView *content = view.content();

    QTest::keyClicks(content->idField()->entry(), "member01");
    // Return in the ID field moves focus to the password field, as checked after settling.
    QTest::keyClick(content->idField()->entry(), Qt::Key_Return);
    settleLayout(view);
    EXPECT_TRUE(content->passwordField()->entry()->hasFocus());
    // The field under the keyboard takes the darker grey outline, the one it left its rest look.
    EXPECT_EQ(content->passwordField()->data().outlineColor,
        theme::DescriptionTextFieldPreset::passwordGray75().outlineColor);
    EXPECT_EQ(content->idField()->data().outlineColor, theme::DescriptionTextFieldPreset::idGray85().outlineColor);
    QTest::keyClicks(content->passwordField()->entry(), "wrong");
    EXPECT_EQ(view.viewModel().password().text, QStringLiteral("wrong"));
    QTest::keyClick(content->passwordField()->entry(), Qt::Key_Return);
    // The reply arrives asynchronously, so the test spins until the model's description is
    // non-empty.
    ASSERT_TRUE(kxtest::spinUntil([&] { return !view.viewModel().description().isEmpty(); }));
    settleLayout(view);

    design::StyledText *error = content->errorLine();
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), design::Localization::localized(QStringLiteral("ID_Password_Do_Not_Match")));
    const QRect links = in(&view, content->linksRow());
    // The error line starts 40 under the links row and spans the view less 30 on each side: 430 -
    // 60 = 370.
    EXPECT_EQ(in(&view, error).top(), links.bottom() + 1 + 40);
    EXPECT_EQ(in(&view, error).left(), 30);
    EXPECT_EQ(in(&view, error).width(), 430 - 60);
    // The refused password is gone from the field too.
    EXPECT_TRUE(content->passwordField()->entry()->text().isEmpty());
    EXPECT_EQ(content->idField()->entry()->text(), QStringLiteral("member01"));

    // Somewhere in the line the error colour is drawn.
    const QImage image = view.grab(in(&view, error)).toImage();
    bool tinted = false;
    // Scans column by column. Both loop conditions test tinted, so the scan ends at the first
    // strongly red, weakly green pixel.
    for (int x = 0; x < image.width() && !tinted; ++x)
        for (int y = 0; y < image.height() && !tinted; ++y)
            tinted = image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).green() < 120;
    EXPECT_TRUE(tinted);

    // A click on the card's free area clears the line and the focus.
    const QRect card = in(content, content->card());
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(card.left() + 5, card.bottom() - 5));
    settleLayout(view);
    EXPECT_TRUE(view.viewModel().description().isEmpty());
    EXPECT_FALSE(error->isVisible());
    EXPECT_FALSE(view.viewModel().focusedField());
}

TEST_F(AccountScreensTest, TheBoxesAndTheLinksReachTheModel)
{
    QList<QUrl> opened;
    // The opener records URLs instead of opening them. It captures opened by reference, so it is
    // cleared with setURLOpener({}) before opened goes out of scope.
    setURLOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    LoginView view(new LoginViewModel(shared()));
    view.resize(430, 612);
    ASSERT_TRUE(kxtest::spinUntil([&] { return view.viewModel().isRestored(); }));
    settleLayout(view);
    // Only the save-ID box is clicked, so auto-login must stay unticked; ticking one box must not
    // tick the other.
    QTest::mouseClick(view.content()->saveIDButton(), Qt::LeftButton);
    settleLayout(view);
    EXPECT_TRUE(view.viewModel().isCheckSaveID());
    EXPECT_FALSE(view.viewModel().isCheckAutoLogin());
    EXPECT_TRUE(view.content()->saveIDButton()->isChecked());
    // The look follows the tick: primary when ticked, grey when not.
    const struct {
        const char *name;
        design::SquareCheckbox *box;
        design::SquareCheckboxData look;
    } looks[] = {
        { .name = "save ID ticked",
            .box = view.content()->saveIDBox(),
            .look = theme::SquareCheckboxPreset::saveIDPrimary() },
        { .name = "auto login not ticked",
            .box = view.content()->autoLoginBox(),
            .look = theme::SquareCheckboxPreset::autoLoginGray80() },
    };
    for (const auto &c : looks) {
        SCOPED_TRACE(c.name);
        const design::SquareCheckboxData &shown = c.box->data();
        EXPECT_EQ(shown.text, c.look.text);
        EXPECT_EQ(shown.textColor, c.look.textColor);
        EXPECT_EQ(shown.outlineColor, c.look.outlineColor);
        EXPECT_EQ(shown.backgroundColor, c.look.backgroundColor);
        EXPECT_EQ(shown.foregroundColor, c.look.foregroundColor);
        // Icons are compared only by presence.
        EXPECT_EQ(shown.icon.has_value(), c.look.icon.has_value());
    }
    QTest::mouseClick(view.content()->signUpButton(), Qt::LeftButton);
    QTest::mouseClick(view.content()->findUserButton(), Qt::LeftButton);
    settleLayout(view);
    ASSERT_EQ(opened.size(), 2);
    // The click order sets the order in opened, and only the paths are compared.
    EXPECT_EQ(opened[0].path(), QStringLiteral("/signup"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/user/find-id"));
    setURLOpener({});
}

class SettingScreenTest : public AccountScreensTest {
protected:
    // EXPECT_TRUE is used instead of ASSERT_TRUE because gtest's fatal assertions only work in
    // functions returning void.
    std::unique_ptr<SettingView> make()
    {
        auto *model = new SettingViewModel(
            shared(), reset, AutostartEntry(QStringLiteral("KELDRIX"), QStringLiteral("/opt/keldrix/KELDRIX")));
        auto view = std::make_unique<SettingView>(model);
        view->resize(480, 612);
        EXPECT_TRUE(kxtest::spinUntil([&] { return model->isLoaded(); }));
        settleLayout(*view);
        return view;
    }
};

TEST_F(SettingScreenTest, TheCardAndItsRowsStandWhereTheLayoutSays)
{
    state->setUsername(QStringLiteral("member01"));
    auto view = make();
    const QRect title = in(view.get(), view->titleBar());
    const QRect card = in(view.get(), view->content());
    // The title sits at (30, 62) and spans 480 - 60 = 420. The card starts 10 below it and ends 30
    // above the bottom.
    EXPECT_EQ(title.topLeft(), QPoint(30, 62));
    EXPECT_EQ(title.width(), 480 - 60);
    EXPECT_EQ(card.top() - (title.bottom() + 1), 10);
    EXPECT_EQ(card.left(), 30);
    EXPECT_EQ(card.width(), 480 - 60);
    EXPECT_EQ(card.bottom() + 1, 612 - 30);

    const auto rows = view->content()->rows();
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < rows.size(); ++i) {
        const QRect row = in(view->content(), rows[i]);
        EXPECT_EQ(row.height(), 56) << i;
        EXPECT_EQ(row.left(), 30) << i;
        EXPECT_EQ(row.width(), card.width() - 60) << i;
        // Rows are 56 high with 4 between them, inside the card's 30 padding, so row i starts at
        // 30 + 60 i: 30, 90, 150, 210, 270.
        EXPECT_EQ(row.top(), 30 + i * (56 + 4)) << i;
    }
    const QRect reset = in(view->content(), view->content()->resetButton());
    const QRect save = in(view->content(), view->content()->saveButton());
    // The reset button follows the fifth row at 30 + 5 × 60 = 330, and the save button sits 8 + 4
    // below it.
    EXPECT_EQ(reset.top(), 30 + 5 * 60);
    EXPECT_EQ(save.top() - (reset.bottom() + 1), 8 + 4);
    EXPECT_EQ(view->content()->connectDropdown()->width(), 120);
    // rows[3] holds the connect dropdown, whose right edge is 20 in from the row's right edge.
    EXPECT_EQ(in(rows[3], view->content()->connectDropdown()).right() + 1, rows[3]->width() - 20);

    EXPECT_EQ(view->content()->username()->text(), QStringLiteral("member01"));
    const QImage image = view->grab().toImage();
    const QRect firstRow = in(view.get(), rows[0]);
    // Three probes: the row's background 2 pixels in, the card's inside, and the card's left edge
    // column.
    EXPECT_EQ(image.pixelColor(firstRow.left() + 2, firstRow.top() + 2), theme::Color::gray95());
    EXPECT_EQ(image.pixelColor(card.left() + 10, card.top() + 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(card.left(), card.top() + 100), theme::Color::gray90());
    // With no choice made, the dropdown's accessible description holds the localised Not_Use text.
    EXPECT_EQ(view->content()->connectDropdown()->accessibleDescription(),
        design::Localization::localized(QStringLiteral("Not_Use")));
}

TEST_F(SettingScreenTest, OneListOpensUnderItsBoxAndClosesOnAChoiceOrAClickElsewhere)
{
    auto view = make();
    SettingViewModel &model = view->viewModel();
    design::DesignButton *connect = view->content()->connectDropdown();
    design::DesignButton *disconnect = view->content()->disconnectDropdown();

    QTest::mouseClick(connect, Qt::LeftButton);
    settleLayout(*view);
    ASSERT_TRUE(view->connectList());
    const QRect box = in(view.get(), connect);
    const QRect list = in(view.get(), view->connectList());
    // The list opens left-aligned, 4 below the box, 120 wide and at most 156 high.
    EXPECT_EQ(list.left(), box.left());
    EXPECT_EQ(list.top(), box.bottom() + 1 + 4);
    EXPECT_EQ(list.width(), 120);
    EXPECT_LE(list.height(), 156);

    // Opening the disconnect list closes the connect list. A second click on the same box closes
    // its own list.
    QTest::mouseClick(disconnect, Qt::LeftButton);
    settleLayout(*view);
    EXPECT_FALSE(view->connectList());
    ASSERT_TRUE(view->disconnectList());
    EXPECT_EQ(in(view.get(), view->disconnectList()).top(), in(view.get(), disconnect).bottom() + 1 + 4);
    QTest::mouseClick(disconnect, Qt::LeftButton);
    settleLayout(*view);
    EXPECT_FALSE(view->disconnectList());

    QTest::mouseClick(connect, Qt::LeftButton);
    settleLayout(*view);
    ASSERT_TRUE(view->connectList());
    QWidget *row = view->connectList()->row(11);
    ASSERT_TRUE(row);
    // Growing the list by 400 keeps row 11 inside its visible area, so the click lands on the row.
    view->connectList()->setGeometry(view->connectList()->geometry().adjusted(0, 0, 0, 400)); // every row in reach
    settleLayout(*view);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    settleLayout(*view);
    // Choosing row 11 sets indexConnect to 11, closes the list and puts the row's label on the
    // box.
    EXPECT_EQ(model.indexConnect(), 11);
    EXPECT_FALSE(view->connectList());
    EXPECT_EQ(connect->accessibleDescription(), QStringLiteral("Q"));

    QTest::mouseClick(connect, Qt::LeftButton);
    settleLayout(*view);
    ASSERT_TRUE(view->connectList());
    const QRect card = in(view.get(), view->content());
    // childAt picks the widget 10 to the left of the card, so the click lands outside both the
    // card and the list.
    QTest::mouseClick(view.get()->childAt(card.left() - 10, card.top() + 5), Qt::LeftButton);
    settleLayout(*view);
    EXPECT_FALSE(view->connectList());
    EXPECT_FALSE(model.isShowConnectList());
}

TEST_F(SettingScreenTest, AClickOnASwitchFlipsItOnce)
{
    auto view = make();
    SettingViewModel &model = view->viewModel();
    // Two clicks on the same switch turn it on, then off; the startup setting never flips with it.
    for (bool expected : { true, false }) {
        design::OutlineCircleToggle *toggle = view->content()->autoLoginSwitch();
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        settleLayout(*view);
        EXPECT_EQ(model.isAutoLogin(), expected);
        EXPECT_EQ(view->content()->autoLoginSwitch()->isOn(), expected);
        EXPECT_FALSE(model.isCheckStartup());
    }
    design::OutlineCircleToggle *startup = view->content()->startupSwitch();
    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    settleLayout(*view);
    EXPECT_TRUE(model.isCheckStartup());

    QTest::mouseClick(view->content()->saveButton(), Qt::LeftButton);
    // Saving is asynchronous, so the test waits for the saveSetting popup. It then finds the
    // autostart file under the fixture's temporary config directory.
    ASSERT_TRUE(kxtest::spinUntil([&] { return popups.contains(QStringLiteral("show:saveSetting")); }));
    EXPECT_TRUE(QFileInfo::exists(autostartPath()));
}

TEST_F(SettingScreenTest, TheFactorysScreenResetsTheVPNOfTheObjectsItIsHanded)
{
    reset.subID = QStringLiteral("sub-1");
    // The factory is given only shared(), yet the reset must act on the fixture's reset control.
    std::unique_ptr<QWidget> screen(ScreenFactory::settingView(shared()));
    auto *view = qobject_cast<SettingView *>(screen.get());
    ASSERT_TRUE(view);
    view->resize(480, 612);
    ASSERT_TRUE(kxtest::spinUntil([&] { return view->viewModel().isLoaded(); }));
    settleLayout(*view);

    QTest::mouseClick(view->content()->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(kxtest::spinUntil([&] { return popups.contains(QStringLiteral("show:reset")); }));
    // Answers the reset popup with yes by calling its answer directly instead of clicking it.
    state->rootPopup().answer()(true);
    // The fixture's reset control, not the process's VPN manager.
    ASSERT_TRUE(kxtest::spinUntil([&] { return reset.uninstalls == 1; }));
    EXPECT_EQ(reset.stops, 1);
    // After the reset, subID holds no value.
    EXPECT_FALSE(reset.subID);
}

} // namespace
