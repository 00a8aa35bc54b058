/*
 * Holds the login screen's state and runs its slow work as QCoro coroutines. The view calls
 * perform, which detaches `action` bound to this object, and each case edits the fields and emits
 * `changed`. The constructor starts restoreOptions, which reads the stored boxes and the saved ID.
 * login checks the fields, asks requestLogin for an outcome, then saves the options while the
 * member lookups run, and switches the window's root view; a local failure drops the stored tokens
 * through dropLoginTokens. Each coroutine holds a QPointer to itself and checks it after an await
 * before touching its members.
 */
#include "screens/login/LoginViewModel.h"

#include "api/base/APIClientError.h"
#include "api/facade/APIManager.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyChainRepository.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/store/StoreError.h"
#include "app/usecase/LoginUseCase.h"
#include "app/utility/Utility.h"
#include "design/localization/Localization.h"
#include "platform/async/Detach.h"
#include "platform/keychain/KeychainWorker.h"
#include "screens/base/Assign.h"
#include "screens/base/MinimumWait.h"
#include "screens/base/ScreensLog.h"

#include <QDebug>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace kx {

namespace {

/// The first `limit` characters as a user sees them: a cut inside an emoji, a joined sequence or
/// a decomposed syllable would leave half a character, which the server receives as '?'.
QString firstCharacters(const QString &text, int limit)
{
    // Counts grapheme boundaries until `limit` of them have passed. Example: "a👍🏽b" with limit 2
    // ends at UTF-16 position 5 and gives "a👍🏽", with no half character. A shorter text reaches
    // the end, where toNextBoundary returns -1, and is returned whole.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    while (boundaries.toNextBoundary() != -1) {
        if (++characters == limit)
            return text.left(boundaries.position());
    }
    return text;
}

/// Forgets the tokens a login stored: the window stays on the login form, so nothing may
/// go on using them (the keychain copy included, once its pending write has landed).
QCoro::Task<void> dropLoginTokens(
    AppManager &manager, APIManager &apiManager, std::shared_ptr<KeyChainRepository> keychain)
{
    // The API manager stops sending the tokens before anything is awaited.
    apiManager.setAccessToken(std::nullopt);
    apiManager.setRefreshToken(std::nullopt);
    co_await manager.flushKeychain();
    // Forgotten in memory first: a keyring that does not answer refuses the delete below, and the
    // run must not go on serving the token.
    keychain->rememberToken(std::nullopt);
    // The lambda holds its own shared_ptr, so the repository stays alive while the worker runs it.
    const auto forget = [keychain] { keychain->deleteToken(); };
    // The error is logged and not thrown on, so the caller still goes on to show its failure
    // message.
    try {
        co_await keychain::KeychainWorker::shared().run(forget);
    } catch (const std::exception &error) {
        // The item stays in a keyring that does not answer; this run holds no token any more.
        qCWarning(lcScreensLogin) << "login: the stored token could not be deleted:" << error.what();
    }
}

} // namespace

LoginViewModel::LoginViewModel(const ViewModelShared &shared, QObject *parent)
    : ViewModel(shared, parent)
{
    // Runs detached and bound to this model; isRestored stays false until it ends.
    detach(this, restoreOptions(), "login: restore options");
}

LoginViewModel::~LoginViewModel() = default;

QCoro::Task<void> LoginViewModel::restoreOptions()
{
    QPointer<LoginViewModel> self(this);
    LoginUseCase usecase(apiManager(), manager().userRepository(), manager().settingRepository());
    // Stays false and false when the stored options cannot be read, so both boxes come up clear.
    std::pair<bool, bool> options { false, false };
    try {
        options = co_await usecase.fetchSettings();
    } catch (const std::exception &error) {
        qCDebug(lcScreensLogin) << "login: stored options unreadable:" << error.what();
    }
    if (!self)
        co_return;
    m_isCheckSaveID = options.first;
    if (m_isCheckSaveID) {
        const QString saved = co_await usecase.fetchID();
        if (!self)
            co_return;
        m_id.text = saved;
        emit changed();
        // A filled-in ID is a change of the field like any other.
        input(LoginField::id);
    }
    // The auto-login box is set only after the saved ID, so the final `changed` and `restored`
    // signals carry both.
    m_isCheckAutoLogin = options.second;
    m_restored = true;
    emit changed();
    emit restored();
}

void LoginViewModel::perform(Action action)
{
    // Returns at once; the view never waits for an action, and a login keeps running after this
    // call.
    detach(this, this->action(action), "login: action");
}

QCoro::Task<void> LoginViewModel::action(Action action)
{
    switch (action.kind) {
    case Action::Kind::input:
        input(action.field);
        break;
    case Action::Kind::enter:
        // On the ID field Return only moves the focus; the view's render then moves the keyboard
        // focus to match.
        if (action.field == LoginField::id)
            focus(LoginField::password);
        else
            co_await login();
        break;
    case Action::Kind::login:
        co_await login();
        break;
    case Action::Kind::toggle:
        if (action.checkbox == Checkbox::saveID) {
            m_isCheckSaveID = !m_isCheckSaveID;
        } else {
            m_isCheckAutoLogin = !m_isCheckAutoLogin;
            // Turning auto-login on calls tellKeyringTrouble; turning it off calls nothing.
            if (m_isCheckAutoLogin)
                manager().tellKeyringTrouble(appState());
        }
        emit changed();
        break;
    case Action::Kind::appear:
        // setState with no message also clears each field's message.
        setFocusedField(std::nullopt);
        setState(m_id, TextFieldStatus::enable);
        setState(m_password, TextFieldStatus::enable);
        emit changed();
        break;
    case Action::Kind::signup:
        openURL(AppConstants::signUpURL());
        break;
    case Action::Kind::findUser:
        openURL(AppConstants::findIDURL());
        break;
    case Action::Kind::clear:
        // focus(nullopt) alone keeps error marks, so both fields are set back to their at-rest
        // look afterwards.
        focus(std::nullopt);
        setState(m_id, TextFieldStatus::enable);
        setState(m_password, TextFieldStatus::enable);
        m_description.clear();
        emit changed();
        break;
    }
}

// An empty field keeps its look. Otherwise this field looks focused, the other goes back to rest,
// both messages are cleared, and the text is cut to 20 characters, so a pasted 25-character ID
// keeps its first 20.
void LoginViewModel::input(LoginField which)
{
    Field &field = mutableField(which);
    if (field.text.isEmpty())
        return;
    setState(field, TextFieldStatus::focus);
    setState(mutableField(which == LoginField::id ? LoginField::password : LoginField::id), TextFieldStatus::enable);
    field.text = firstCharacters(field.text, maxLength);
    emit changed();
}

void LoginViewModel::setText(LoginField which, const QString &text)
{
    Field &field = mutableField(which);
    if (field.text == text)
        return;
    // Emitted here because input emits nothing when the new text is empty, and the view still
    // needs to see the field cleared.
    field.text = text;
    emit changed();
    input(which);
}

// Example: no field while the ID is in error keeps the ID's error and sets the password field at
// rest; field id sets the ID focused and the password field at rest even if it was in error.
void LoginViewModel::focus(std::optional<LoginField> field)
{
    m_focusedField = field;
    const auto look = [&](Field &value, LoginField which) {
        if (field == which)
            setState(value, TextFieldStatus::focus);
        else if (field || value.status != TextFieldStatus::error)
            setState(value, TextFieldStatus::enable);
        // Dropping the focus leaves a field's error mark and message where they are.
    };
    look(m_id, LoginField::id);
    look(m_password, LoginField::password);
    emit changed();
}

void LoginViewModel::setFocusedField(std::optional<LoginField> field)
{
    // `changed` is emitted only when assign reports that the value moved.
    if (assign(m_focusedField, field))
        emit changed();
}

void LoginViewModel::setIsShowPassword(bool on)
{
    if (assign(m_isShowPassword, on))
        emit changed();
}

// The message defaults to empty, so any status change made without one erases the field's message.
void LoginViewModel::setState(Field &field, TextFieldStatus status, LoginMessage message)
{
    field.status = status;
    field.message = message;
}

QCoro::Task<void> LoginViewModel::login()
{
    // One login at a time: a second press while one runs is ignored.
    if (status() != APIStatus::idle)
        co_return;
    QPointer<LoginViewModel> self(this);
    m_focusedField.reset();
    m_description.clear();
    // Both fields are checked before either return, so an empty ID and an empty password are
    // marked together. Example: an empty ID with password "x" marks only the ID and stops after
    // emitting.
    const bool noID = m_id.text.isEmpty();
    if (noID)
        setState(m_id, TextFieldStatus::error, LoginMessage::inputID());
    if (m_password.text.isEmpty()) {
        setState(m_password, TextFieldStatus::error, LoginMessage::inputPassword());
        emit changed();
        co_return;
    }
    emit changed();
    if (noID)
        co_return;

    // Taken into locals before the first await, because later steps still use them when the model
    // is gone.
    AppState &state = appState();
    AppManager &appManager = manager();
    APIManager &api = apiManager();
    auto keychain = keychainRepository();
    // Any status other than idle makes a second login return at once.
    setStatus(APIStatus::requseting);
    state.showPopup(PopupType(PopupType::Kind::indicator));
    const Outcome outcome = co_await requestLogin();
    if (!self)
        co_return;
    if (outcome == Outcome::localFailed) {
        co_await dropLoginTokens(appManager, api, keychain);
        state.showPopup(PopupType());
        if (self)
            showLocalFailure();
        co_return;
    }
    if (outcome != Outcome::loggedIn) {
        setStatus(APIStatus::idle);
        const bool refused = outcome == Outcome::refused;
        m_description = design::Localization::localized(
            refused ? QStringLiteral("ID_Password_Do_Not_Match") : QStringLiteral("Login_Network_Error"));
        // A refused login empties the password; a network failure keeps it for another try.
        if (refused)
            m_password.text.clear();
        emit changed();
        state.showPopup(PopupType());
        co_return;
    }

    // Logged in: the account, the member type, the options and the shortest indicator run together.
    LoginUseCase usecase(api, appManager.userRepository(), appManager.settingRepository());
    // Copied before the awaits: the typed ID becomes the user name when no member ID comes back,
    // even if the model is gone by then.
    const QString typedID = m_id.text;
    const bool autoLogin = m_isCheckAutoLogin;
    // The three tasks are created before any of them is awaited, so they run side by side.
    auto account = usecase.fetchMemberID();
    auto memberType = appManager.updateMemberType(state);
    // The indicator's shortest time runs with the saving of the options; their failure cuts it short.
    auto options = notSoonerThan(shortestIndicator, usecase.setSettings(m_isCheckSaveID, m_isCheckAutoLogin));
    bool completed = true;
    // The options task is the only one wrapped in a try; its failure marks the login as not
    // completed.
    co_await std::move(memberType);
    try {
        co_await std::move(options);
    } catch (const std::exception &error) {
        qCDebug(lcScreensLogin) << "login: not completed:" << error.what();
        completed = false;
    }
    const std::optional<QString> memberID = co_await std::move(account);
    if (!completed) {
        co_await dropLoginTokens(appManager, api, keychain);
        state.showPopup(PopupType());
        if (self)
            showLocalFailure();
        co_return;
    }
    // The model may be gone, yet the window still switches to the main screen and closes the
    // indicator.
    if (self) {
        setStatus(APIStatus::idle);
        // The password is not kept once it has done its work.
        m_password.text.clear();
        emit changed();
    }
    state.setUsername(memberID.value_or(typedID));
    state.setRootView(RootStatus::navigation);
    state.showPopup(PopupType());
    if (autoLogin)
        appManager.tellKeyringTrouble(state);
}

void LoginViewModel::showLocalFailure()
{
    setStatus(APIStatus::idle);
    m_description = design::Localization::localized(QStringLiteral("Login_Local_Error"));
    emit changed();
}

// Example: a 401 returns refused without a retry; any other API error calls handleNetworkError and
// tries once more, where anything but a store error ends as networkFailed. A StoreError on either
// try gives localFailed; any other exception on the first try gives networkFailed at once.
QCoro::Task<LoginViewModel::Outcome> LoginViewModel::requestLogin()
{
    QPointer<LoginViewModel> self(this);
    LoginUseCase usecase(apiManager(), manager().userRepository(), manager().settingRepository());
    bool retry = false;
    try {
        co_await usecase.login(m_id.text, m_password.text);
        co_return Outcome::loggedIn;
    } catch (const APIClientError &error) {
        if (error.errorCase() == APIClientError::Case::unauthorized)
            co_return Outcome::refused;
        qCDebug(lcScreensLogin) << "login: failed, one more try:" << error.what();
        retry = true;
    } catch (const StoreError &error) {
        // The web login went through; this computer could not keep its user.
        qCDebug(lcScreensLogin) << "login: the user could not be stored:" << error.what();
        co_return Outcome::localFailed;
    } catch (const std::exception &error) {
        qCDebug(lcScreensLogin) << "login: failed:" << error.what();
    }
    if (!retry || !self)
        co_return Outcome::networkFailed;
    co_await handleNetworkError();
    if (!self)
        co_return Outcome::networkFailed;
    try {
        co_await usecase.login(m_id.text, m_password.text);
        co_return Outcome::loggedIn;
    } catch (const StoreError &error) {
        qCDebug(lcScreensLogin) << "login: the user could not be stored:" << error.what();
        co_return Outcome::localFailed;
    } catch (const std::exception &error) {
        qCDebug(lcScreensLogin) << "login: the second try failed:" << error.what();
        co_return Outcome::networkFailed;
    }
}

} // namespace kx
