#pragma once

#include "design/shape/Corner.h"

#include <QPainterPath>
#include <QRectF>

namespace kx::design {

/// A rectangle whose chosen corners are rounded with one radius; the others stay sharp.
struct RoundedCorner {
    double radius = 0;
    Corner corner = Corner::all;

    /// The outline in `rect`. The radius is not limited to half of the sides.
    QPainterPath path(const QRectF &rect) const;
};

} // namespace kx::design
