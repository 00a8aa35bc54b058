/*
 * Lays a transparent child widget over a view and paints an EdgeBorder in one colour across the
 * view's whole rectangle. The constructor sizes it to the view and makes it the view's event
 * filter. From then on, eventFilter refits it on every resize and raises it again when the view
 * gains children, while paintEvent rebuilds the border path from the current size.
 */
#include "design/shape/EdgeBorderOverlay.h"

#include <QEvent>
#include <QPainter>

namespace kx::design {

EdgeBorderOverlay::EdgeBorderOverlay(QWidget *view, EdgeBorder border, const QColor &color)
    : QWidget(view)
    , m_border(std::move(border))
    , m_color(color)
{
    // Clicks pass through the overlay to the view and its children underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    // The filter is what keeps the overlay's size and stacking in step with the view; the
    // constructor sets them only once.
    view->installEventFilter(this);
    raise();
    show();
}

bool EdgeBorderOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stays over children added later
    }
    // Events are only observed and are handed on unchanged, so the view still receives its own
    // resizes.
    return QWidget::eventFilter(watched, event);
}

void EdgeBorderOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(m_border.path(QRectF(rect())), m_color);
}

} // namespace kx::design
