#pragma once

#include "screens/common/AccountEnums.h"

#include <QObject>
#include <QString>
#include <type_traits>

namespace kx {

namespace textfield {
Q_NAMESPACE
/// The state of one form field.
enum class Status { enable, focus, error };
Q_ENUM_NS(Status)
} // namespace textfield

using TextFieldStatus = textfield::Status;

/// One input field of a form as a view model keeps it: the text, the status and the message shown
/// with it. The view picks the field's look from the status. A plain value: copies are independent.
template <typename Message = LoginMessage> struct TextFieldValue {
    static_assert(std::is_base_of_v<TextFieldMessage, Message>, "the message is a TextFieldMessage");

    QString text;
    TextFieldStatus status = TextFieldStatus::enable;
    Message message;
};

} // namespace kx
