#include "design/shape/RoundedCorner.h"

namespace kx::design {

namespace {

// Adds the quarter arc about `centre` from angle `from` to `to` (radians, y pointing down, increasing
// angles turn clockwise on screen). Qt measures angles in degrees the other way round.
void addArc(QPainterPath &path, QPointF centre, double radius, double from, double to)
{
    constexpr double degrees = 180.0 / 3.14159265358979323846;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(box, -from * degrees, -(to - from) * degrees);
}

} // namespace

QPainterPath RoundedCorner::path(const QRectF &r) const
{
    constexpr double pi = 3.14159265358979323846;
    const double tl = corner.contains(Corner::topLeft) ? radius : 0;
    const double tr = corner.contains(Corner::topRight) ? radius : 0;
    const double bl = corner.contains(Corner::bottomLeft) ? radius : 0;
    const double br = corner.contains(Corner::bottomRight) ? radius : 0;

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    addArc(path, {r.right() - tr, r.top() + tr}, tr, -pi / 2, 0);
    path.lineTo(r.right(), r.bottom() - br);
    addArc(path, {r.right() - br, r.bottom() - br}, br, 0, pi / 2);
    path.lineTo(r.left() + bl, r.bottom());
    addArc(path, {r.left() + bl, r.bottom() - bl}, bl, pi / 2, pi);
    path.lineTo(r.left(), r.top() + tl);
    addArc(path, {r.left() + tl, r.top() + tl}, tl, pi, 3 * pi / 2);
    return path;
}

} // namespace kx::design
