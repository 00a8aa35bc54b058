#pragma once

#include "design/input/FieldStyle.h"

#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace kx::design {

class StyledText;
class LineDivider;
class OutlineOverlay;

/// The entry box of the text fields: fill, outline or underline, the entry, the placeholder over the empty
/// entry and, for secure fields, the eye button. A secure entry switches between masked and plain
/// display in place, so the text, the caret and the focus stay.
class FieldBox : public QWidget {
    Q_OBJECT
public:
    FieldBox(bool secure, bool eye, QWidget *parent = nullptr);

    void setStyle(const FieldStyle &style);
    void setPasswordShown(bool shown);
    bool passwordShown() const { return m_shown; }

    QLineEdit *entry() const { return m_entry; }
    StyledText *placeholder() const { return m_placeholder; }
    /// Null while the current state has no icon.
    QAbstractButton *eyeButton() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void eyePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void updatePlaceholder();
    void updateEye();

    bool m_shown = false;
    FieldStyle m_style;
    QLineEdit *m_entry;
    StyledText *m_placeholder;
    OutlineOverlay *m_outline = nullptr;
    LineDivider *m_underline = nullptr;
    QAbstractButton *m_eyeButton = nullptr;
};

} // namespace kx::design
