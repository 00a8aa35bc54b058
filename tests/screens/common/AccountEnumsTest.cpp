/*
 * Checks that the account enums turn raw strings into cases and back exactly, letter case
 * included. It also checks that a LoginMessage's text always comes from the localized table for
 * its case, and that equality and hashing follow the case alone. Last, it checks that a copied
 * TextFieldValue can change without touching the original.
 */
#include "screens/common/AccountEnums.h"

#include "design/localization/Localization.h"
#include "screens/common/TextFieldValue.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kx;

TEST(AccountEnumsTest, rawValuesMatchExactly)
{
    // One raw string and what each parser should make of it; nullopt means that parser rejects the
    // string.
    struct Case {
        QString raw;
        std::optional<LoginMessage::Case> message;
        std::optional<LoginField> field;
    };
    // Matching is exact: "input_id", "ID" and "Password" differ from an accepted value only in
    // letter case, and every parser rejects them.
    const Case cases[] = {
        { "", LoginMessage::Case::emptyMessage, std::nullopt },
        { "Input_ID", LoginMessage::Case::inputID, std::nullopt },
        { "input_id", std::nullopt, std::nullopt },
        { "Input_Password", LoginMessage::Case::inputPassword, std::nullopt },
        { "Login_Network_Error", LoginMessage::Case::networkError, std::nullopt },
        { "ID_Password_Do_Not_Match", LoginMessage::Case::loginFailed, std::nullopt },
        { "id", std::nullopt, LoginField::id },
        { "password", std::nullopt, LoginField::password },
        { "ID", std::nullopt, std::nullopt },
        { "Password", std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        const auto message = LoginMessage::fromRawValue(c.raw);
        // Presence is checked on its own first, so a string wrongly accepted or wrongly rejected
        // is reported with its raw text.
        EXPECT_EQ(message.has_value(), c.message.has_value()) << c.raw.toStdString();
        // Value and raw text are compared only when both sides have a case; a mismatch in presence
        // was already reported above.
        if (message && c.message) {
            EXPECT_EQ(message->value(), *c.message) << c.raw.toStdString();
            EXPECT_EQ(message->rawValue(), c.raw);
        }
        EXPECT_EQ(loginFieldFromRawValue(c.raw), c.field) << c.raw.toStdString();
        // Round trip: a field parsed from raw text must give back that same text.
        if (c.field) {
            EXPECT_EQ(rawValue(*c.field), c.raw);
        }
    }
    // The sign-up parsers get one accepted and one rejected sample; "PasswordMatch" fails only on
    // its first letter.
    EXPECT_EQ(signUpTermsTypeFromRawValue("privacy"), SignUpTermsType::privacy);
    EXPECT_EQ(signUpFieldFromRawValue("passwordMatch"), SignUpField::passwordMatch);
    EXPECT_EQ(signUpFieldFromRawValue("PasswordMatch"), std::nullopt);
}

// emptyMessage has no text. Each other case needs a localized text that differs from its raw key,
// since getting the key back means the table has no entry for it.
TEST(AccountEnumsTest, loginMessageTextBelongsToItsCase)
{
    EXPECT_EQ(LoginMessage::emptyMessage().message(), QString());
    for (const LoginMessage &message : { LoginMessage::inputID(), LoginMessage::inputPassword(),
             LoginMessage::networkError(), LoginMessage::loginFailed() }) {
        const QString text = design::Localization::localized(message.rawValue());
        EXPECT_NE(text, message.rawValue()) << "no Korean text for " << message.rawValue().toStdString();
        EXPECT_EQ(message.message(), text);
    }
    // Writing the text changes nothing: the next read gives the case's own text again.
    LoginMessage message = LoginMessage::inputID();
    // setMessage leaves both the case and what message() returns unchanged.
    message.setMessage(QStringLiteral("다른 문구"));
    EXPECT_EQ(message, LoginMessage::inputID());
    EXPECT_EQ(message.message(), design::Localization::localized(QStringLiteral("Input_ID")));

    // The hash follows the case, so a factory-made and a constructed inputID hash alike, and the
    // set of three keeps two.
    EXPECT_EQ(qHash(LoginMessage::inputID()), qHash(LoginMessage(LoginMessage::Case::inputID)));
    const QSet<LoginMessage> set { LoginMessage::inputID(), LoginMessage::inputID(), LoginMessage::emptyMessage() };
    EXPECT_EQ(set.size(), 2);
}

// TextFieldValue<> uses its default template argument; each field of the copy is changed, and the
// original keeps all three values.
TEST(AccountEnumsTest, textFieldValueCopiesAreIndependent)
{
    TextFieldValue<> first {
        .text = QStringLiteral("kim"), .status = TextFieldStatus::enable, .message = LoginMessage::emptyMessage()
    };
    auto copy = first;
    copy.text = QStringLiteral("lee");
    copy.status = TextFieldStatus::error;
    copy.message = LoginMessage::inputID();
    EXPECT_EQ(first.text, QStringLiteral("kim"));
    EXPECT_EQ(first.status, TextFieldStatus::enable);
    EXPECT_EQ(first.message, LoginMessage::emptyMessage());
}
