#pragma once

#include "screens/base/ViewModel.h"
#include "screens/common/TextFieldValue.h"

#include <QCoroTask>
#include <optional>

namespace kx {

/// The login screen's state and behaviour: the ID and password fields with their statuses and
/// messages, the error line under the form, the save-ID and auto-login boxes, and the login
/// that ends by switching the window to the main screen. One `changed` signal for every field.
class LoginViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(QString idText READ idText NOTIFY changed)
    Q_PROPERTY(kx::textfield::Status idStatus READ idStatus NOTIFY changed)
    Q_PROPERTY(QString idMessage READ idMessage NOTIFY changed)
    Q_PROPERTY(QString passwordText READ passwordText NOTIFY changed)
    Q_PROPERTY(kx::textfield::Status passwordStatus READ passwordStatus NOTIFY changed)
    Q_PROPERTY(QString passwordMessage READ passwordMessage NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool isCheckSaveID READ isCheckSaveID NOTIFY changed)
    Q_PROPERTY(bool isCheckAutoLogin READ isCheckAutoLogin NOTIFY changed)
    Q_PROPERTY(bool isShowPassword READ isShowPassword WRITE setIsShowPassword NOTIFY changed)
    Q_PROPERTY(int focusedFieldIndex READ focusedFieldIndex NOTIFY changed)
    Q_PROPERTY(bool isRestored READ isRestored NOTIFY restored)
public:
    using Field = TextFieldValue<>;

    enum class Checkbox { autologin, saveID };

    /// The user's events of the screen.
    struct Action {
        enum class Kind { input, enter, toggle, appear, signup, findUser, login, clear };
        Kind kind;
        LoginField field = LoginField::id; ///< `input` and `enter`
        Checkbox checkbox = Checkbox::saveID; ///< `toggle`

        static Action input(LoginField field) { return { Kind::input, field }; }
        static Action enter(LoginField field) { return { Kind::enter, field }; }
        static Action toggle(Checkbox type) { return { Kind::toggle, LoginField::id, type }; }
        static Action appear() { return { Kind::appear }; }
        static Action signup() { return { Kind::signup }; }
        static Action findUser() { return { Kind::findUser }; }
        static Action login() { return { Kind::login }; }
        static Action clear() { return { Kind::clear }; }
    };

    /// The longest ID or password the fields keep.
    static constexpr int maxLength = 20;

    /// Starts restoring the stored boxes and the saved ID.
    explicit LoginViewModel(const ViewModelShared &shared, QObject *parent = nullptr);
    ~LoginViewModel() override;

    /// How the screen hands over an event: the handling runs on its own, bound to this model.
    void perform(Action action);
    /// The field the screen focuses (none: neither); the looks follow. Dropping the focus
    /// keeps the marks of fields in error.
    void focus(std::optional<LoginField> field);

    std::optional<LoginField> focusedField() const { return m_focusedField; }
    /// focusedField() as the property gives it: -1 for none, else the field's `LoginField` value.
    int focusedFieldIndex() const { return m_focusedField ? int(*m_focusedField) : -1; }
    void setFocusedField(std::optional<LoginField> field);
    const Field &id() const { return m_id; }
    const Field &password() const { return m_password; }
    const Field &field(LoginField which) const { return which == LoginField::id ? m_id : m_password; }
    /// The fields as the form shows them: the text, the look's status, the message under the field.
    const QString &idText() const { return m_id.text; }
    TextFieldStatus idStatus() const { return m_id.status; }
    QString idMessage() const { return m_id.message.message(); }
    const QString &passwordText() const { return m_password.text; }
    TextFieldStatus passwordStatus() const { return m_password.status; }
    QString passwordMessage() const { return m_password.message.message(); }
    /// A text edit of a field: stored, then handled as `input` (its look, the 20-character cut).
    void setText(LoginField which, const QString &text);
    /// The error line under the form, already localised.
    const QString &description() const { return m_description; }
    bool isCheckSaveID() const { return m_isCheckSaveID; }
    bool isCheckAutoLogin() const { return m_isCheckAutoLogin; }
    bool isShowPassword() const { return m_isShowPassword; }
    void setIsShowPassword(bool on);

    /// True once the stored boxes and the saved ID have been read.
    bool isRestored() const { return m_restored; }

signals:
    void changed();
    void restored();

private:
    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// Handles one event; a login ends when its outcome is shown.
    QCoro::Task<void> action(Action action);

    QCoro::Task<void> restoreOptions();
    QCoro::Task<void> login();
    /// How the web login and the saving of its user ended.
    enum class Outcome { loggedIn, refused, networkFailed, localFailed };
    QCoro::Task<Outcome> requestLogin();
    /// The web login went through but this computer could not keep its user or options: the
    /// error line says so (the tokens are dropped by then).
    void showLocalFailure();
    Field &mutableField(LoginField which) { return which == LoginField::id ? m_id : m_password; }
    void setState(Field &field, TextFieldStatus status, LoginMessage message = LoginMessage::emptyMessage());
    void input(LoginField which);

    std::optional<LoginField> m_focusedField;
    bool m_isCheckSaveID = false;
    bool m_isCheckAutoLogin = false;
    Field m_id;
    Field m_password;
    QString m_description;
    bool m_isShowPassword = false;
    bool m_restored = false;
};

} // namespace kx
