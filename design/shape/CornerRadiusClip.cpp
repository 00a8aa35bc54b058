/*
 * Keeps a widget's mask equal to a rounded outline of its current rect, recomputing it on every
 * resize. The clip is the widget's child and dies with it.
 */
#include "design/shape/CornerRadiusClip.h"

#include <QEvent>
#include <QRegion>
#include <QWidget>

namespace kx::design {

CornerRadiusClip::CornerRadiusClip(QWidget *view, RoundedCorner shape)
    : QObject(view)
    , m_view(view)
    , m_shape(shape)
{
    view->installEventFilter(this);
    apply();
}

void CornerRadiusClip::apply()
{
    // The curve is rounded to whole points before masking.
    const QPolygon outline = m_shape.path(QRectF(m_view->rect())).toFillPolygon().toPolygon();
    m_view->setMask(QRegion(outline, Qt::WindingFill));
}

bool CornerRadiusClip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

} // namespace kx::design
