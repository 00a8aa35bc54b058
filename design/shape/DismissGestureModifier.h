#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <functional>

class QWidget;

namespace kx::design {

/// A horizontal swipe on a widget that calls back: a drag that ends more than 100 points to the right.
/// The widget itself does not move. Installed on (and owned by) the widget.
class DismissGestureModifier : public QObject {
    Q_OBJECT
public:
    static constexpr double minimumDistance = 10;
    static constexpr double dismissDistance = 100;

    DismissGestureModifier(QWidget *content, std::function<void()> callback);

    /// The translation of the drag in progress; zero when idle.
    QSizeF dragOffset() const { return m_dragOffset; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_callback;
    QSizeF m_dragOffset;
    QPointF m_pressPosition;
    bool m_pressed = false;
    bool m_dragging = false;
};

/// Applies a DismissGestureModifier with the callback to `content`.
DismissGestureModifier *dismissGesture(QWidget *content, std::function<void()> callback);

} // namespace kx::design
