#pragma once

#include <QString>

namespace kx {

/// The message that goes with a form field; its text is shown under the field.
class TextFieldMessage {
public:
    virtual ~TextFieldMessage() = default;
    /// The text shown with the field.
    virtual QString message() const = 0;
    /// Replaces the text, where the kind of message allows it.
    virtual void setMessage(const QString &message) = 0;

protected:
    TextFieldMessage() = default;
    TextFieldMessage(const TextFieldMessage &) = default;
    TextFieldMessage &operator=(const TextFieldMessage &) = default;
};

} // namespace kx
