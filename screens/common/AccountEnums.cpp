/*
 * Converts the account screens' enums to and from their raw strings through fixed tables of value
 * and text pairs, scanned in order in both directions. The login messages' raw values are also
 * their localisation keys, and message() looks them up on each call.
 */
#include "screens/common/AccountEnums.h"

#include "design/localization/Localization.h"

#include <array>
#include <utility>

namespace kx {

namespace {

// Each entry is compared in order, exactly and case-sensitively; the first match wins, and a
// string that matches no entry gives nullopt, so "ID" is no LoginField.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::pair<Enum, const char16_t *>, N> &table, const QString &raw)
{
    for (const auto &[value, text] : table) {
        if (raw == QStringView(text))
            return value;
    }
    return std::nullopt;
}

// A value missing from its table gives an empty string rather than failing.
template <typename Enum, std::size_t N>
QString toRaw(const std::array<std::pair<Enum, const char16_t *>, N> &table, Enum value)
{
    for (const auto &[candidate, text] : table) {
        if (candidate == value)
            return QString::fromUtf16(text);
    }
    return {};
}

constexpr std::array<std::pair<LoginField, const char16_t *>, 2> loginFields { {
    { LoginField::id, u"id" },
    { LoginField::password, u"password" },
} };

// emptyMessage maps to "", so fromRawValue("") gives it back and message() skips the lookup for
// it.
constexpr std::array<std::pair<LoginMessage::Case, const char16_t *>, 5> loginMessages { {
    { LoginMessage::Case::emptyMessage, u"" },
    { LoginMessage::Case::networkError, u"Login_Network_Error" },
    { LoginMessage::Case::loginFailed, u"ID_Password_Do_Not_Match" },
    { LoginMessage::Case::inputID, u"Input_ID" },
    { LoginMessage::Case::inputPassword, u"Input_Password" },
} };

constexpr std::array<std::pair<SignUpTermsType, const char16_t *>, 2> signUpTerms { {
    { SignUpTermsType::use, u"use" },
    { SignUpTermsType::privacy, u"privacy" },
} };

constexpr std::array<std::pair<SignUpField, const char16_t *>, 7> signUpFields { {
    { SignUpField::id, u"id" },
    { SignUpField::password, u"password" },
    { SignUpField::passwordMatch, u"passwordMatch" },
    { SignUpField::name, u"name" },
    { SignUpField::email, u"email" },
    { SignUpField::authCode, u"authCode" },
    { SignUpField::phone, u"phone" },
} };

} // namespace

QString rawValue(LoginField field)
{
    return toRaw(loginFields, field);
}

std::optional<LoginField> loginFieldFromRawValue(const QString &raw)
{
    return fromRaw(loginFields, raw);
}

std::optional<LoginMessage> LoginMessage::fromRawValue(const QString &raw)
{
    // Wraps the found case; an unknown string stays nullopt.
    if (const auto value = fromRaw(loginMessages, raw))
        return LoginMessage(*value);
    return std::nullopt;
}

QString LoginMessage::rawValue() const
{
    return toRaw(loginMessages, m_case);
}

QString LoginMessage::message() const
{
    const QString key = rawValue();
    // An empty key returns a null string without consulting Localization.
    return key.isEmpty() ? QString() : design::Localization::localized(key);
}

QString rawValue(SignUpTermsType type)
{
    return toRaw(signUpTerms, type);
}

std::optional<SignUpTermsType> signUpTermsTypeFromRawValue(const QString &raw)
{
    return fromRaw(signUpTerms, raw);
}

QString rawValue(SignUpField field)
{
    return toRaw(signUpFields, field);
}

std::optional<SignUpField> signUpFieldFromRawValue(const QString &raw)
{
    return fromRaw(signUpFields, raw);
}

} // namespace kx
