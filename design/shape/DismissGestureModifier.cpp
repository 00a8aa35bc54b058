/*
 * Watches a widget's mouse events for a rightward swipe. A left press records the global point,
 * and a move of 10 points or more turns it into a drag that tracks its offset. A left release more
 * than 100 points to the right of the press calls back. Every left release after a press resets
 * the state, and no event is consumed.
 */
#include "design/shape/DismissGestureModifier.h"

#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

namespace kx::design {

DismissGestureModifier::DismissGestureModifier(QWidget *content, std::function<void()> callback)
    : QObject(content)
    , m_callback(std::move(callback))
{
    content->installEventFilter(this);
}

bool DismissGestureModifier::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_dragging = false;
            m_pressPosition = mouse->globalPosition();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            break;
        const QPointF delta = static_cast<QMouseEvent *>(event)->globalPosition() - m_pressPosition;
        // Example: a move of (6,8) is exactly 10 points away and starts a drag; once started, it
        // stays a drag until release.
        if (!m_dragging && QLineF(QPointF(), delta).length() >= minimumDistance)
            m_dragging = true;
        if (m_dragging)
            m_dragOffset = QSizeF(delta.x(), delta.y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        const QPointF delta = static_cast<QMouseEvent *>(event)->globalPosition() - m_pressPosition;
        // Only horizontal travel at release counts: a drag ending at (120,300) dismisses, while
        // one that reached 150 and came back to 80 does not.
        const bool dismiss = m_dragging && delta.x() > dismissDistance;
        m_pressed = false;
        m_dragging = false;
        m_dragOffset = QSizeF();
        if (dismiss && m_callback)
            m_callback();
        break;
    }
    default:
        break;
    }
    // The content keeps its own handling of the same events.
    return QObject::eventFilter(watched, event);
}

DismissGestureModifier *dismissGesture(QWidget *content, std::function<void()> callback)
{
    // The content owns the modifier as its QObject parent, so the caller never deletes it.
    return new DismissGestureModifier(content, std::move(callback));
}

} // namespace kx::design
