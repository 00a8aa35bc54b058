#pragma once

#include "screens/common/TextFieldMessage.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <optional>

namespace kx {

/// The input of the login screen that holds the keyboard focus.
enum class LoginField { id, password };
/// "id" or "password".
QString rawValue(LoginField field);
/// The field whose raw value is exactly `raw`, or none.
std::optional<LoginField> loginFieldFromRawValue(const QString &raw);

/// The messages the login screen shows with its ID and password fields. The raw value is the
/// string-table key of the text; `emptyMessage` has no text.
class LoginMessage final : public TextFieldMessage {
public:
    enum class Case { emptyMessage, networkError, loginFailed, inputID, inputPassword };

    LoginMessage(Case value = Case::emptyMessage)
        : m_case(value)
    { }
    LoginMessage(const LoginMessage &) = default;
    LoginMessage &operator=(const LoginMessage &) = default;

    static LoginMessage emptyMessage() { return Case::emptyMessage; }
    static LoginMessage networkError() { return Case::networkError; }
    static LoginMessage loginFailed() { return Case::loginFailed; }
    static LoginMessage inputID() { return Case::inputID; }
    static LoginMessage inputPassword() { return Case::inputPassword; }

    /// The case whose raw value is exactly `raw` ("" gives `emptyMessage`), or none.
    static std::optional<LoginMessage> fromRawValue(const QString &raw);

    Case value() const { return m_case; }
    QString rawValue() const;
    /// "" for `emptyMessage` (no lookup), otherwise the localised text of the raw value, read anew each time.
    QString message() const override;
    /// The text belongs to the case: writing changes nothing.
    void setMessage(const QString &) override { }

    friend bool operator==(const LoginMessage &a, const LoginMessage &b) { return a.m_case == b.m_case; }
    friend size_t qHash(const LoginMessage &message, size_t seed = 0) { return ::qHash(message.rawValue(), seed); }

private:
    Case m_case;
};

/// The switches of the settings screen.
enum class SettingCheckboxType { saveID, autoLogin, startup };

// Finding a user and signing up happen on the service's web pages; these types name their steps.
enum class FindUserType { id, password };
enum class SignUpPageType { term, input };
enum class SignUpTermsType { use, privacy };
enum class SignUpVerificate { id, email, authCode };
enum class SignUpField { id, password, passwordMatch, name, email, authCode, phone };
QString rawValue(SignUpTermsType type);
std::optional<SignUpTermsType> signUpTermsTypeFromRawValue(const QString &raw);
QString rawValue(SignUpField field);
std::optional<SignUpField> signUpFieldFromRawValue(const QString &raw);

} // namespace kx

Q_DECLARE_METATYPE(kx::LoginField)
Q_DECLARE_METATYPE(kx::LoginMessage)
Q_DECLARE_METATYPE(kx::SettingCheckboxType)
