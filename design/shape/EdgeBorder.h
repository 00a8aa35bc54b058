#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

namespace kx::design {

/// A border on chosen edges of a rectangle, filled.
struct EdgeBorder {
    /// Leading is the left side, trailing the right side.
    enum class Edge { top, leading, bottom, trailing };

    double width = 0;
    QList<Edge> edges;

    /// One strip per listed edge, in list order; strips of meeting edges overlap in the corner.
    QPainterPath path(const QRectF &rect) const;
};

} // namespace kx::design
