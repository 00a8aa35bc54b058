/*
 * Builds evenly spaced gradient stops, and maps the unit start and end points onto a concrete
 * rectangle to make a brush.
 */
#include "design/paint/LinearGradient.h"

#include <QLinearGradient>

namespace kx::design {

LinearGradient LinearGradient::colors(const QList<QColor> &colors, QPointF startPoint, QPointF endPoint)
{
    LinearGradient gradient;
    gradient.startPoint = startPoint;
    gradient.endPoint = endPoint;
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.stops.append({colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1), colors[i]});
    return gradient;
}

QBrush LinearGradient::brush(const QRectF &area) const
{
    auto at = [&](QPointF unit) {
        // A unit point of (0.5, 1) in a 100×40 area at (10, 10) maps to (60, 50).
        return QPointF(area.left() + unit.x() * area.width(), area.top() + unit.y() * area.height());
    };
    QLinearGradient gradient(at(startPoint), at(endPoint));
    // With no stops, the brush is fully transparent.
    gradient.setStops(stops.isEmpty() ? QGradientStops {{0, Qt::transparent}, {1, Qt::transparent}} : stops);
    return QBrush(gradient);
}

} // namespace kx::design
