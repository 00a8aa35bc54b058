/*
 * Fills a full-width bar as thick as the given height; the widget's fixed height is that thickness
 * rounded up.
 */
#include "design/divider/LineDivider.h"

#include <QPainter>

#include <cmath>

namespace kx::design {

LineDivider::LineDivider(const QColor &color, double height, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
}

QSize LineDivider::sizeHint() const { return QSize(0, int(std::ceil(m_height))); }

void LineDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only m_height rows are filled, so a height of 1.5 fills 1.5 of a 2-pixel-tall widget.
    painter.fillRect(QRectF(0, 0, width(), m_height), m_color);
}

} // namespace kx::design
