/*
 * Paints a dashed line with a pen as thick as the given height and equal dash and gap lengths,
 * across the full width; the widget's fixed height is that thickness rounded up.
 */
#include "design/divider/DashDivider.h"

#include <QPainter>

#include <cmath>

namespace kx::design {

DashDivider::DashDivider(const QColor &color, double height, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
}

QSize DashDivider::sizeHint() const { return QSize(0, int(std::ceil(m_height))); }

void DashDivider::paintEvent(QPaintEvent *)
{
    // Zero or negative thickness draws nothing, which also keeps the division in the dash pattern
    // from dividing by zero; with height 2 the pattern is {2, 2} pen widths, that is 4 points
    // each.
    if (m_height <= 0)
        return;
    QPainter painter(this);
    QPen pen(m_color, m_height, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dash lengths in pen widths.
    pen.setDashPattern({4 / m_height, 4 / m_height});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

} // namespace kx::design
