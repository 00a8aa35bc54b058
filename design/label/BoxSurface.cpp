/*
 * Paints a label's rounded box: two fills clipped to the rounded path in the surface's order, then
 * an optional border stroke.
 */
#include "design/label/BoxSurface.h"

#include "design/shape/RoundedCorner.h"

#include <QPainter>
#include <QPainterPath>

namespace kx::design {

void BoxSurface::paint(QPainter &painter, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = RoundedCorner { cornerRadius, Corner::all }.path(box);
    // colorOverGradient paints the gradient first and the flat colour over it; the other order
    // reverses them.
    if (order == Order::colorOverGradient) {
        painter.fillPath(clip, background.brush(box));
        painter.fillPath(clip, backgroundColor);
    } else {
        painter.fillPath(clip, backgroundColor);
        painter.fillPath(clip, background.brush(box));
    }
    // No border is drawn when the width is absent, zero or negative. A gradient border wins over
    // the flat colour.
    if (borderWidth && *borderWidth > 0) {
        QPainterPath outline;
        outline.addRoundedRect(box, cornerRadius, cornerRadius);
        const QBrush paint = border ? border->brush(box) : QBrush(borderColor);
        // The stroke is centred on the box edge, so half its width falls outside the box.
        painter.strokePath(outline, QPen(paint, *borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    painter.restore();
}

} // namespace kx::design
