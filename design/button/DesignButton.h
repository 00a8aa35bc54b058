#pragma once

#include "design/button/BasicButtonStyle.h"
#include "design/button/StatusButtonStyle.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace kx::design {

/// A button whose look is a label view (any widget, usually one of the library's labels), styled by a
/// BasicButtonStyle or a StatusButtonStyle. Clicks come through QAbstractButton::clicked.
class DesignButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DesignButton(QWidget *label, QWidget *parent = nullptr);

    void setStyle(const BasicButtonStyle &style);
    void setStyle(const StatusButtonStyle &style);

    QWidget *label() const { return m_label; }
    /// This button's press and hover views (null without a StatusButtonStyle or without that look).
    QWidget *pressView() const { return m_press; }
    QWidget *hoverView() const { return m_hover; }
    /// The view drawn now: the label, the press view or the hover view.
    QWidget *shownLook() const;
    /// The label's opacity as drawn now (1 without a BasicButtonStyle).
    double labelOpacity() const;
    /// Whether the pointer is over the button.
    bool isHover() const { return m_isHover; }

    /// The label's size, through the button's layout.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateLook();
    void centre(QWidget *view);
    void fadeIn(QWidget *view);
    void clearStyle();

    QWidget *m_label;
    std::optional<BasicButtonStyle> m_basic;
    std::optional<StatusButtonStyle> m_status;
    QPointer<QWidget> m_press;
    QPointer<QWidget> m_hover;
    QGraphicsOpacityEffect *m_dim = nullptr;
    QPropertyAnimation *m_dimming = nullptr;
    QWidget *m_shown = nullptr;
    bool m_isHover = false;
};

/// Applies the style to every DesignButton in `view` (the view itself included).
void basicButtonStyle(QWidget *view, const BasicButtonStyle &style);
void statusButtonStyle(QWidget *view, const StatusButtonStyle &style);

} // namespace kx::design
