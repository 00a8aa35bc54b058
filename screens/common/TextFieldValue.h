#pragma once

#include "screens/common/AccountEnums.h"

#include <QString>
#include <type_traits>

namespace kx {

/// The state of one form field.
enum class TextFieldStatus { enable, focus, error };

/// One input field of a form as a view model keeps it: the text, the status, the message shown with
/// it, and the component configuration for each status. `data` is the configuration of the current
/// status: whoever changes `status` copies `enable`, `focus` or `error` into `data` in the same change.
/// A plain value: copies are independent.
template <typename Data, typename Message = LoginMessage> struct TextFieldValue {
    static_assert(std::is_base_of_v<TextFieldMessage, Message>, "the message is a TextFieldMessage");

    QString text;
    TextFieldStatus status = TextFieldStatus::enable;
    Message message;
    Data data;
    Data enable;
    Data focus;
    Data error;
};

} // namespace kx

Q_DECLARE_METATYPE(kx::TextFieldStatus)
