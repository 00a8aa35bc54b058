// The login screen's view model: the form's checks and looks, every outcome of a login,
// and the stored boxes and ID.
#include "screens/login/LoginViewModel.h"

#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/utility/Utility.h"
#include "design/localization/Localization.h"
#include "tests/screens/account/AccountFixture.h"
#include "tests/screens/support/EveryChangeTold.h"
#include "tests/screens/support/ViewModelTestAccess.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::expectEveryChangeTold;
using kxtest::Reply;
using kxtest::Route;
using kxtest::runTask;
using Status = TextFieldStatus;

namespace {

const QByteArray codeMessageOK = R"({"status":true,"data":{"code":"0","message":"ok"}})";
const QByteArray member01 = R"({"status":true,"data":{"mberId":"member01"}})";

Reply loggedIn(const QString &memberType)
{
    return Reply(200, codeMessageOK, { { "Authorization", "A9" }, { "QOVA-RT", "R9" }, { "Member-Type", memberType } });
}

QString text(const char *key)
{
    return design::Localization::localized(QString::fromLatin1(key));
}

// Fixture for the login screen, built on the shared account fixture. Instead of opening URLs it
// records each one the model asks to open, and it starts every test with no tokens and the window
// on the login view.
class LoginViewModelTest : public kxtest::AccountFixture {
protected:
    // URLs handed to the opener installed in SetUp, in call order; LinksOpenTheServicePages reads
    // them back by index.
    QList<QUrl> opened;

    void SetUp() override
    {
        AccountFixture::SetUp();
        // Nobody is logged in on the login screen.
        api.setAccessToken(std::nullopt);
        api.setRefreshToken(std::nullopt);
        runTask(manager->flushKeychain());
        keychain->deleteToken();
        state->setRootView(RootStatus::login);
        // The opener always reports success, so the model never takes a failed-open path in these
        // tests.
        setURLOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // The installed opener captures this fixture, so it is cleared before the fixture goes
        // away and nothing can call into a destroyed object.
        setURLOpener({});
        AccountFixture::TearDown();
    }

    // Builds a model and waits until it has restored its stored state. Popups and the log from
    // that restore are then cleared, so each test checks only what its own actions produce.
    std::unique_ptr<LoginViewModel> make()
    {
        auto model = std::make_unique<LoginViewModel>(shared());
        // EXPECT rather than ASSERT: a wait that times out is reported, but the model is still
        // returned and the test goes on.
        EXPECT_TRUE(kxtest::spinUntil([&] { return model->isRestored(); }));
        popups.clear();
        log.clear();
        return model;
    }
    /// Fills both fields and presses Login.
    void logIn(LoginViewModel &model, const QString &id = QStringLiteral("member01"),
        const QString &password = QStringLiteral("pw-1234"))
    {
        model.setText(LoginField::id, id);
        model.setText(LoginField::password, password);
        // The login action is run to completion, so on return the popups, fields and app state
        // already show the whole attempt, including any retry.
        runTask(ViewModelTestAccess::action(model, LoginViewModel::Action::login()));
    }
    // Reduces a field to its status and message text, the pair every look comparison uses.
    static std::pair<Status, QString> look(const LoginViewModel::Field &field)
    {
        return { field.status, field.message.message() };
    }
};

// For each mix of empty fields, an empty field gets the error status and its localized prompt. No
// request reaches the test server and no popup is shown, so the check happens before any network
// call.
TEST_F(LoginViewModelTest, EmptyFieldsAreMarkedAndNothingIsSent)
{
    struct Case {
        const char *name;
        QString id;
        QString password;
        std::pair<Status, QString> idLook;
        std::pair<Status, QString> passwordLook;
    };
    const Case cases[] = {
        { "both empty", "", "", { Status::error, text("Input_ID") }, { Status::error, text("Input_Password") } },
        { "password empty", "member01", "", { Status::focus, "" }, { Status::error, text("Input_Password") } },
        { "ID empty", "", "pw", { Status::error, text("Input_ID") }, { Status::focus, "" } },
    };
    // A fresh model per case, so one case's marks cannot carry into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = make();
        logIn(*model, c.id, c.password);
        EXPECT_EQ(look(model->id()), c.idLook);
        EXPECT_EQ(look(model->password()), c.passwordLook);
        EXPECT_TRUE(s_api->requests().isEmpty());
        EXPECT_TRUE(popups.isEmpty());
        // The keyboard focus follows the login's reset to none: the marks stay, the rest is at rest.
        model->focus(std::nullopt);
        // atRest keeps an error look as it is and turns any other look into enable with no
        // message. For example { focus, "" } becomes { enable, "" }, while { error, Input_ID }
        // stays.
        const auto atRest = [](const std::pair<Status, QString> &before) {
            return before.first == Status::error ? before : std::make_pair(Status::enable, QString());
        };
        EXPECT_EQ(look(model->id()), atRest(c.idLook));
        EXPECT_EQ(look(model->password()), atRest(c.passwordLook));
        // A click on the background takes them away.
        runTask(ViewModelTestAccess::action(*model, LoginViewModel::Action::clear()));
        EXPECT_EQ(look(model->id()), std::make_pair(Status::enable, QString()));
        EXPECT_EQ(look(model->password()), std::make_pair(Status::enable, QString()));
    }
}

// Typed text is cut to twenty characters. Typing into a field gives it the focus status and
// returns the other field to enable.
TEST_F(LoginViewModelTest, FieldsKeepTwentyCharactersAndFollowTheFocus)
{
    auto model = make();
    // Twenty-five letters are typed and only the first twenty are kept, "a" through "t".
    model->setText(LoginField::id, QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    EXPECT_EQ(model->id().text, QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(model->id().status, Status::focus);
    EXPECT_EQ(model->password().status, Status::enable);
    model->setText(LoginField::password, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(model->password().text.size(), 20);
    EXPECT_EQ(model->password().status, Status::focus);
    EXPECT_EQ(model->id().status, Status::enable);
    // Emptied by editing: the look stays.
    model->setText(LoginField::password, QString());
    EXPECT_EQ(model->password().status, Status::focus);

    // Enter on the ID moves the focus to the password field.
    runTask(ViewModelTestAccess::action(*model, LoginViewModel::Action::enter(LoginField::id)));
    EXPECT_EQ(model->focusedField(), LoginField::password);
    EXPECT_EQ(model->password().status, Status::focus);
    model->focus(LoginField::id);
    EXPECT_EQ(model->id().status, Status::focus);
    EXPECT_EQ(model->password().status, Status::enable);
    // Appearing again drops the focus: no field is focused and the ID goes back to enable.
    runTask(ViewModelTestAccess::action(*model, LoginViewModel::Action::appear()));
    EXPECT_FALSE(model->focusedField());
    EXPECT_EQ(model->id().status, Status::enable);
}

// The twenty-character limit counts whole user-visible characters, not UTF-16 units, so a cut
// never splits a character.
TEST_F(LoginViewModelTest, TheTwentyCharacterCutKeepsWholeCharacters)
{
    const QString nineteen = QStringLiteral("abcdefghijklmnopqrs");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the basic plane: two UTF-16 units
    const QString family
        = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString han = QString::fromUtf8("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"); // decomposed Hangul
    struct Case {
        const char *what;
        QString typed;
        QString kept;
    };
    // Each case fills up to the limit. With plain letters, 23 are typed and 20 kept. The emoji and
    // the joined sequence each count as one character after nineteen letters, so the trailing "x"
    // is the part dropped. Twenty-one decomposed syllables keep twenty whole ones. Twenty emoji
    // (forty UTF-16 units) all fit.
    const Case cases[] = {
        { .what = "plain letters", .typed = nineteen + QStringLiteral("tuvw"), .kept = nineteen + QStringLiteral("t") },
        { .what = "emoji last", .typed = nineteen + emoji + QStringLiteral("x"), .kept = nineteen + emoji },
        { .what = "joined sequence last", .typed = nineteen + family + QStringLiteral("x"), .kept = nineteen + family },
        { .what = "decomposed syllables", .typed = han.repeated(21), .kept = han.repeated(20) },
        { .what = "twenty emoji fit", .typed = emoji.repeated(20), .kept = emoji.repeated(20) },
    };
    auto model = make();
    // Both fields apply the same cut. The field is emptied after each case, so the next case
    // starts from empty text.
    for (const LoginField field : { LoginField::id, LoginField::password }) {
        for (const Case &c : cases) {
            model->setText(field, c.typed);
            EXPECT_EQ(model->field(field).text, c.kept) << c.what << " in field " << int(field);
            model->setText(field, QString());
        }
    }
}

// Sign-up and find-ID each open one https page through the URL opener, in the order the actions
// ran.
TEST_F(LoginViewModelTest, LinksOpenTheServicePages)
{
    auto model = make();
    runTask(ViewModelTestAccess::action(*model, LoginViewModel::Action::signup()));
    runTask(ViewModelTestAccess::action(*model, LoginViewModel::Action::findUser()));
    // ASSERT stops the test before opened[1] is read when fewer than two URLs were opened.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[0].path(), QStringLiteral("/signup"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/user/find-id"));
}

// One row per login outcome. login lists the replies the login route gives in turn, account is the
// member-lookup reply, and loginRequests counts the POSTs made. The last three fields are the app
// state expected afterwards.
struct LoginCase {
    const char *name;
    QList<Reply> login;
    Reply account;
    QStringList popups; // shown and posted, in order
    int loginRequests;
    QString description; // key, "" for none
    bool passwordEmptied;
    RootStatus root;
    QString username;
    MemberType memberType;
};

// Covers each way a login can end: refused, retried once after an HTTP error, failed twice,
// succeeded as a main or sub account, and succeeded while the member lookup failed. Only an HTTP
// error is retried, and only once.
TEST_F(LoginViewModelTest, EveryOutcomeOfALogin)
{
    // A 500 reply whose body reports failure; two of the rows use it to reach the retry path.
    const Reply serverError(500, R"({"status":false,"data":{"code":"E500","message":"busy"}})");
    const LoginCase cases[] = {
        { "refused", { Reply(401, R"({"code":"E401","message":"bad"})") }, Reply(200, member01),
            { "show:indicator", "show:empty" }, 1, "ID_Password_Do_Not_Match", true, RootStatus::login, "",
            MemberType::unknown },
        { "HTTP error, the one retry succeeds", { serverError, loggedIn("main") }, Reply(200, member01),
            { "show:indicator", "post:networkError", "show:empty" }, 2, "", true, RootStatus::navigation, "member01",
            MemberType::main },
        { "HTTP error twice", { serverError, serverError }, Reply(200, member01),
            { "show:indicator", "post:networkError", "show:empty" }, 2, "Login_Network_Error", false, RootStatus::login,
            "", MemberType::unknown },
        { "main account", { loggedIn("main") }, Reply(200, member01), { "show:indicator", "show:empty" }, 1, "", true,
            RootStatus::navigation, "member01", MemberType::main },
        { "sub account", { loggedIn("sub") }, Reply(200, member01), { "show:indicator", "show:empty" }, 1, "", true,
            RootStatus::navigation, "member01", MemberType::sub },
        { "the account request fails: the typed ID", { loggedIn("sub") }, Reply(500),
            { "show:indicator", "show:empty" }, 1, "", true, RootStatus::navigation, "typed-id", MemberType::sub },
    };
    for (const LoginCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The request log is cleared so count() sees only this row's requests.
        s_api->clearLog();
        Route login = Route::on("POST", "/api/login");
        // Replies are queued in order on the one route: the first login request gets the first
        // reply and the retry gets the second.
        for (const Reply &reply : c.login)
            login.reply(reply);
        s_api->setRoutes({ login, Route::on("GET", "/api/v1/member").reply(c.account) });
        // The fixture is shared by every row, so the root view, username and member type left by
        // the previous row are reset here.
        state->setRootView(RootStatus::login);
        state->setUsername(QString());
        state->setUserMemberType(MemberType::unknown);
        auto model = make();
        // The typed ID ("typed-id") differs from the ID the member lookup returns ("member01").
        // The stored username shows which one the model kept: the lookup's ID, or the typed one
        // when the lookup fails.
        logIn(*model, QStringLiteral("typed-id"));
        EXPECT_EQ(popups, c.popups);
        EXPECT_EQ(count("POST", "/api/login"), c.loginRequests);
        EXPECT_EQ(model->description(), c.description.isEmpty() ? QString() : text(c.description.toLatin1()));
        EXPECT_EQ(model->password().text.isEmpty(), c.passwordEmptied);
        EXPECT_EQ(model->id().text, QStringLiteral("typed-id"));
        EXPECT_EQ(state->rootView(), c.root);
        EXPECT_EQ(state->username(), c.username);
        EXPECT_EQ(state->userMemberType(), c.memberType);
        // Whatever the outcome, the model's API status ends idle.
        EXPECT_EQ(model->status(), APIStatus::idle);
    }
}

// A refused connection is not retried: no networkError popup is posted, the error line shows the
// network message, and the window stays on login.
TEST_F(LoginViewModelTest, NoNetworkIsNotRetried)
{
    // A port nobody listens on: the connection is refused before any HTTP.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    // Listening and then closing yields a port the system just handed out and that nothing now
    // listens on.
    closed.close();
    api.initialize(QStringLiteral("https://127.0.0.1:%1").arg(port), std::nullopt, std::nullopt, *s_session,
        OSPlatform::macOS, false, *manager);
    auto model = make();
    logIn(*model);
    EXPECT_EQ(model->description(), text("Login_Network_Error"));
    EXPECT_EQ(popups, (QStringList { "show:indicator", "show:empty" }));
    EXPECT_EQ(state->rootView(), RootStatus::login);
}

// Even with an immediate reply, the indicator's show and hide, the two root-popup changes, are at
// least one second apart on the fixture's clock.
TEST_F(LoginViewModelTest, TheIndicatorStaysAtLeastOneSecond)
{
    s_api->setRoutes({ Route::on("POST", "/api/login").reply(loggedIn("main")),
        Route::on("GET", "/api/v1/member").reply(200, member01) });
    std::vector<Duration> times;
    // Records the fixture clock at each root-popup change. The observer is the connection's
    // context, so the connection ends with the observer.
    QObject::connect(state.get(), &AppState::rootPopupChanged, &observer, [&] { times.push_back(clock.now()); });
    auto model = make();
    logIn(*model);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], std::chrono::seconds(1));
}

// Ticking the boxes changes only the model. A successful login writes both options to the file, a
// new model reads them back along with the saved ID, and with Save ID off the stored ID is not
// read.
TEST_F(LoginViewModelTest, OptionsAreStoredOnlyByASuccessfulLoginAndComeBack)
{
    s_api->setRoutes({ Route::on("POST", "/api/login").reply(loggedIn("main")),
        Route::on("GET", "/api/v1/member").reply(200, member01) });
    auto first = make();
    runTask(ViewModelTestAccess::action(*first, LoginViewModel::Action::toggle(LoginViewModel::Checkbox::saveID)));
    runTask(ViewModelTestAccess::action(*first, LoginViewModel::Action::toggle(LoginViewModel::Checkbox::autologin)));
    EXPECT_TRUE(first->isCheckSaveID());
    EXPECT_TRUE(first->isCheckAutoLogin());
    // A separate repository over the same file reads what is on disk, not what the model holds in
    // memory.
    SettingRepositoryImpl stored(file.open());
    EXPECT_FALSE(runTask(stored.getSaveID()));
    logIn(*first, QStringLiteral("member01"));
    EXPECT_TRUE(runTask(SettingRepositoryImpl(file.open()).getSaveID()));
    EXPECT_TRUE(runTask(SettingRepositoryImpl(file.open()).getAutoLogin()));

    // A second model restores from the file: both boxes are ticked and the ID field holds the ID
    // the login saved.
    auto again = make();
    EXPECT_TRUE(again->isCheckSaveID());
    EXPECT_TRUE(again->isCheckAutoLogin());
    EXPECT_EQ(again->id().text, QStringLiteral("member01"));

    // Save ID off: the stored ID is not read.
    runTask(SettingRepositoryImpl(file.open()).setSaveID(false));
    auto off = make();
    EXPECT_FALSE(off->isCheckSaveID());
    EXPECT_TRUE(off->id().text.isEmpty());
}

// The web login went through but this computer cannot keep what it needs: the error line says so (not the
// network's text), the form stays, and the tokens the login stored are gone, so a restart cannot log in either.
TEST_F(LoginViewModelTest, ALoginThisComputerCannotKeepSaysSoAndForgetsItsTokens)
{
    s_api->setRoutes({ Route::on("POST", "/api/login").reply(loggedIn("main")),
        Route::on("GET", "/api/v1/member").reply(200, member01) });
    const QString holder = QStringLiteral("login-holder");
    struct Case {
        const char *name;
        // fault runs before the login and free after it, so the next case and the fixture's
        // teardown find the store writable again.
        std::function<void()> fault;
        std::function<void()> free;
    };
    const Case cases[] = {
        { .name = "the user record is refused",
            .fault = [&] { refuseWritesTo(QStringLiteral("User")); },
            .free = [&] { allowWritesTo(QStringLiteral("User")); } },
        { .name = "the options are refused",
            .fault = [&] { refuseWritesTo(QStringLiteral("Setting")); },
            .free = [&] { allowWritesTo(QStringLiteral("Setting")); } },
        { .name = "another program holds the store",
            .fault =
                [&] {
                    // A second connection under its own name. Its exclusive transaction keeps the
                    // app's connection from writing to the same file.
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
                    db.setDatabaseName(file.container.filePath);
                    ASSERT_TRUE(db.open());
                    QSqlQuery query(db);
                    ASSERT_TRUE(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
                    // The deletion stays inside the open transaction, so the rollback in free
                    // brings the rows back.
                    ASSERT_TRUE(query.exec(QStringLiteral("DELETE FROM User")));
                },
            .free =
                [&] {
                    {
                        QSqlDatabase db = QSqlDatabase::database(holder, false);
                        QSqlQuery(QStringLiteral("ROLLBACK"), db);
                        db.close();
                    }
                    QSqlDatabase::removeDatabase(holder);
                } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = make();
        runTask(
            ViewModelTestAccess::action(*model, LoginViewModel::Action::toggle(LoginViewModel::Checkbox::autologin)));
        c.fault();
        logIn(*model);
        c.free();
        EXPECT_EQ(model->description(), text("Login_Local_Error"));
        EXPECT_EQ(popups, (QStringList { "show:indicator", "show:empty" }));
        EXPECT_EQ(state->rootView(), RootStatus::login);
        EXPECT_TRUE(state->username().isEmpty());
        EXPECT_EQ(model->status(), APIStatus::idle);
        EXPECT_FALSE(api.accessToken());
        EXPECT_FALSE(api.refreshToken());
        EXPECT_FALSE(keychain->getToken());
        // What a restart reads for its auto-login: no token in the keyring.
        EXPECT_FALSE(KeyChainRepositoryImpl().getToken());
        popups.clear();
    }
}

// What the form shows moves only with its signal: the view redraws on `changed` and would otherwise
// keep showing the old text, mark or box.
TEST_F(LoginViewModelTest, EveryChangeTheFormShowsIsTold)
{
    // Every login in this test gets a 401, so "a refused login" reaches the description and
    // password changes without a successful login.
    s_api->setRoutes({ Route::on("POST", "/api/login").reply(401, R"({"code":"E401","message":"bad"})") });
    using Case = kxtest::ChangeCase<LoginViewModel>;
    // act turns an action into a step that runs that action to completion on the given model.
    const auto act = [](LoginViewModel::Action action) {
        return [action](LoginViewModel &model) { runTask(ViewModelTestAccess::action(model, action)); };
    };
    // Each case gives a name, an optional preparation run beforehand, the change itself, and the
    // property names whose change must be signalled. For example, "enter on the ID" types the ID
    // first and then expects only the focus and the two statuses.
    const Case cases[] = {
        { "typing past twenty characters", {},
            [](LoginViewModel &model) { model.setText(LoginField::id, QString(25, QLatin1Char('a'))); },
            { "idText", "idStatus" } },
        { "enter on the ID", [](LoginViewModel &model) { model.setText(LoginField::id, QStringLiteral("member01")); },
            act(LoginViewModel::Action::enter(LoginField::id)), { "focusedFieldIndex", "idStatus", "passwordStatus" } },
        { "the boxes ticked", {},
            [&](LoginViewModel &model) {
                act(LoginViewModel::Action::toggle(LoginViewModel::Checkbox::saveID))(model);
                act(LoginViewModel::Action::toggle(LoginViewModel::Checkbox::autologin))(model);
            },
            { "isCheckSaveID", "isCheckAutoLogin" } },
        { "the password shown", {}, [](LoginViewModel &model) { model.setIsShowPassword(true); },
            { "isShowPassword" } },
        { "a login with empty fields", {}, [this](LoginViewModel &model) { logIn(model, QString(), QString()); },
            { "idStatus", "idMessage", "passwordStatus", "passwordMessage" } },
        { "a refused login",
            [](LoginViewModel &model) {
                model.setText(LoginField::id, QStringLiteral("member01"));
                model.setText(LoginField::password, QStringLiteral("pw-1234"));
            },
            act(LoginViewModel::Action::login()), { "description", "passwordText" } },
        { "a click beside the marked fields", [this](LoginViewModel &model) { logIn(model, QString(), QString()); },
            act(LoginViewModel::Action::clear()), { "idStatus", "idMessage", "passwordStatus", "passwordMessage" } },
        { "the screen shown again", [](LoginViewModel &model) { model.focus(LoginField::id); },
            act(LoginViewModel::Action::appear()), { "focusedFieldIndex", "idStatus" } },
    };
    // Each case gets a fresh model, so no change from an earlier case is counted.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = make();
        expectEveryChangeTold(*model, c);
    }
}

} // namespace
