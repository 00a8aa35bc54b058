#pragma once

#include "design/input/FieldStyle.h"

#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace kx::design {

class StyledText;
class FieldBox;

/// A text field: an optional title row, the entry box, and an optional description row below it. The
/// text, the description and the show-password flag belong to the caller: the field reports what the user
/// changes (textChanged, isShowPasswordChanged) and follows what the caller sets. It keeps the text in
/// its entry only and never logs it.
class TextFieldBase : public QWidget {
    Q_OBJECT
public:
    enum class Kind { plain, secure, secureWithEye };

    QString text() const;
    void setText(const QString &text);
    QString description() const { return m_description; }
    void setDescription(const QString &description);

    /// The entry the user types into.
    QLineEdit *entry() const;
    /// The entry box in this widget's coordinates.
    QRect boxRect() const;
    /// The title row and the description row, or null while they are not shown.
    StyledText *titleView() const;
    StyledText *descriptionView() const;
    /// The placeholder drawn over the empty entry.
    StyledText *placeholderView() const;
    /// The eye button, or null while the current state has no icon.
    QAbstractButton *eyeButton() const;

signals:
    void textChanged(const QString &text);

protected:
    TextFieldBase(Kind kind, const QString &text, const QString &description, const FieldStyle &style, QWidget *parent);
    void applyStyle(const FieldStyle &style);
    void setPasswordShown(bool shown);
    bool passwordShown() const;
    /// The eye button was pressed: the subclass writes the flipped flag.
    virtual void eyePressed() { }

private:
    void updateRows();

    FieldStyle m_style;
    QString m_description;
    StyledText *m_title;
    QWidget *m_titleRow;
    FieldBox *m_box;
    StyledText *m_descriptionView;
    QWidget *m_descriptionRow;
    QVBoxLayout *m_rows;
};

} // namespace kx::design
