/*
 * Paints a round widget in layers: first the disc, filled with the gradient's brush when there is
 * one and with the plain colour otherwise, then the tinted icon centred on it, then the ring
 * stroked along the disc's edge. Half of the ring's stroke falls outside the disc, so the widget's
 * fixed side leaves room for it, and setRing has to size the widget again.
 */
#include "design/label/CircleView.h"

#include "design/paint/ImagePainter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kx::design {

CircleView::CircleView(double size, const QColor &fill, const std::optional<LinearGradient> &gradient, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_fill(fill)
    , m_gradient(gradient)
{
    setFixedSize(sizeHint());
}

void CircleView::setIcon(const QImage &icon, double iconSize, const QColor &tint)
{
    m_icon = icon;
    m_iconSize = iconSize;
    m_tint = tint;
    update();
}

void CircleView::setRing(const Ring &ring)
{
    m_ring = ring;
    setFixedSize(sizeHint());
    update();
}

double CircleView::margin() const
{
    return m_ring ? std::max(0.0, m_ring->width / 2) : 0.0;
}

QSize CircleView::sizeHint() const
{
    // The side is rounded up so the ring's outer half fits: size 40 with a ring 3 wide gives 43,
    // and with a ring 3.5 wide gives 43.5, so 44.
    const int side = int(std::ceil(m_size + 2 * margin()));
    return QSize(side, side);
}

QRectF CircleView::discRect() const
{
    return QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
}

QRectF CircleView::iconRect() const
{
    const QPointF centre = discRect().center();
    return QRectF(centre.x() - m_iconSize / 2, centre.y() - m_iconSize / 2, m_iconSize, m_iconSize);
}

void CircleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = discRect();
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, m_gradient ? m_gradient->brush(disc) : QBrush(m_fill));
    if (!m_icon.isNull())
        ImagePainter::drawFitted(painter, m_icon, iconRect(), m_tint);
    // A ring of zero or negative width adds no margin and is not drawn.
    if (m_ring && m_ring->width > 0) {
        const QBrush paint = m_ring->gradient ? m_ring->gradient->brush(disc) : QBrush(m_ring->color);
        painter.strokePath(circle, QPen(paint, m_ring->width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
}

} // namespace kx::design
