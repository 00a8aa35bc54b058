#pragma once

#include <QBrush>
#include <QColor>
#include <QGradientStops>
#include <QList>
#include <QPointF>
#include <QRectF>

namespace kx::design {

/// A linear gradient whose start and end points are unit points of the area it fills
/// ((0, 0) top left, (1, 1) bottom right).
struct LinearGradient {
    QGradientStops stops;
    QPointF startPoint {0.5, 0};
    QPointF endPoint {0.5, 1};

    /// Evenly spaced colours.
    static LinearGradient colors(const QList<QColor> &colors, QPointF startPoint = {0.5, 0}, QPointF endPoint = {0.5, 1});

    QBrush brush(const QRectF &area) const;

    friend bool operator==(const LinearGradient &, const LinearGradient &) = default;
};

} // namespace kx::design
