/*
 * Fills a full-height bar as wide as the given width; the widget's fixed width is that width
 * rounded up.
 */
#include "design/divider/VerticalDivider.h"

#include <QPainter>

#include <cmath>

namespace kx::design {

VerticalDivider::VerticalDivider(const QColor &color, double width, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_width(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(int(std::ceil(width)));
}

QSize VerticalDivider::sizeHint() const { return QSize(int(std::ceil(m_width)), 0); }

void VerticalDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only m_width columns are filled, so a width of 1.5 fills 1.5 of a 2-pixel-wide widget.
    painter.fillRect(QRectF(0, 0, m_width, height()), m_color);
}

} // namespace kx::design
