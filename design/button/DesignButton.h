#pragma once

#include "design/button/BasicButtonStyle.h"
#include "design/button/StatusButtonStyle.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <optional>

namespace kx::design {

/// A button whose look is a label view (any widget, usually one of the library's labels), styled by a
/// BasicButtonStyle or a StatusButtonStyle. Clicks come through QAbstractButton::clicked.
///
/// The looks are child views that fill the button (a look larger than the button keeps its size,
/// centred). No graphics effect is used: while a look fades or the label is dimmed, the button paints
/// the looks itself with the painter's opacity, so a button draws right inside any parent, shadowed
/// or faded ones included. The accessible name is the label's visible text unless one is set.
class DesignButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DesignButton(QWidget *label, QWidget *parent = nullptr);
    ~DesignButton() override;

    void setStyle(const BasicButtonStyle &style);
    void setStyle(const StatusButtonStyle &style);

    QWidget *label() const { return m_label; }
    /// This button's press and hover views (null without a StatusButtonStyle or without that look).
    QWidget *pressView() const { return m_press; }
    QWidget *hoverView() const { return m_hover; }
    /// The view drawn now (or being faded in): the label, the press view or the hover view.
    QWidget *shownLook() const;
    /// The label's opacity as drawn now (1 without a BasicButtonStyle).
    double labelOpacity() const;
    /// Whether the pointer is over the button.
    bool isHover() const { return m_isHover; }
    /// Where a look is placed: the button's rect, grown and centred where the look needs more room.
    QRect lookGeometry(QWidget *look) const;

    /// The label's size, through the button's layout.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// Draws the looks the way the button shows them now, the button's top left at `origin`.
    /// Used by the button itself and, for looks larger than the button, by the stage above it.
    void paintLooks(QPainter &painter, QPoint origin);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void updateLook();
    void placeLooks();
    void settle();
    void paintLook(QPainter &painter, QPoint origin, QWidget *look, double opacity);
    void repaintLooks();
    void rebuildStage();
    void clearStyle();
    QWidget *adoptLook(const StatusButtonStyle::Look &make);
    void takeScopeStyle();
    friend struct ButtonStyleScopeAccess;

    QWidget *m_label;
    std::optional<BasicButtonStyle> m_basic;
    std::optional<StatusButtonStyle> m_status;
    QPointer<QWidget> m_press;
    QPointer<QWidget> m_hover;
    /// The label's opacity (BasicButtonStyle), or the fade-in of m_shown over m_previous.
    QVariantAnimation m_transition;
    double m_opacity = 1.0;
    QWidget *m_shown = nullptr;
    QPointer<QWidget> m_previous;
    bool m_isHover = false;
    /// The style scope whose style this button took; null when styled directly or not at all.
    QPointer<QObject> m_scope;
    /// Holds the looks larger than the button, in the button's parent right above the button,
    /// so that they overflow the button instead of being cut off. Null while every look fits.
    QPointer<QWidget> m_stage;
    bool m_stagePending = false;
    bool m_styledDirectly = false;
};

/// Applies the style to every DesignButton in `view` (the view itself included), also to buttons
/// added to it later.
void basicButtonStyle(QWidget *view, const BasicButtonStyle &style);
void statusButtonStyle(QWidget *view, const StatusButtonStyle &style);

} // namespace kx::design
