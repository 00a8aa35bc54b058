/*
 * Builds the filled outline of an EdgeBorder as one rectangle strip per listed edge, each `width`
 * thick, all gathered into a single path.
 */
#include "design/shape/EdgeBorder.h"

namespace kx::design {

QPainterPath EdgeBorder::path(const QRectF &r) const
{
    QPainterPath path;
    // Winding fill keeps the corner where two strips overlap filled; odd-even filling would leave
    // it as a hole.
    path.setFillRule(Qt::WindingFill);
    for (const auto edge : edges) {
        // Trailing strips start `width` left of the right side and bottom strips `width` above the
        // bottom. For example, r = (0,0,100,40), width 2 and Edge::bottom give the strip
        // (0,38,100,2).
        const double x = edge == Edge::trailing ? r.right() - width : r.left();
        const double y = edge == Edge::bottom ? r.bottom() - width : r.top();
        const bool horizontal = edge == Edge::top || edge == Edge::bottom;
        const double w = horizontal ? r.width() : width;
        const double h = horizontal ? width : r.height();
        path.addRect(QRectF(x, y, w, h));
    }
    return path;
}

} // namespace kx::design
