#pragma once

#include <QLineEdit>

namespace kx::design {

/// A password entry. Masked, it shows bullets; unmasked, the characters, in the same widget so the text,
/// caret and focus stay. Whichever way it is shown, accessibility sees a password field whose text is
/// masked.
class SecureEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit SecureEntry(QWidget *parent = nullptr);

    void setMasked(bool masked);
    bool isMasked() const { return echoMode() != QLineEdit::Normal; }
};

} // namespace kx::design
