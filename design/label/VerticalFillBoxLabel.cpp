/*
 * Builds a BoxLabel from the vertical fill data, drawing the colour layer over the gradient layer,
 * behind a column.
 */
#include "design/label/VerticalFillBoxLabel.h"

namespace kx::design {

VerticalFillBoxLabel::VerticalFillBoxLabel(const VerticalFillBoxLabelData &data, QWidget *parent)
    : BoxLabel(parent)
    , m_data(data)
{
    build(surfaceOf(data, BoxSurface::Order::colorOverGradient), columnOf(data));
}

} // namespace kx::design
