/*
 * Builds a BoxLabel from the vertical outline data, drawing the colour layer over the gradient
 * layer, behind a column.
 */
#include "design/label/VerticalOutlineBoxLabel.h"

namespace kx::design {

VerticalOutlineBoxLabel::VerticalOutlineBoxLabel(const VerticalOutlineBoxLabelData &data, QWidget *parent)
    : BoxLabel(parent)
    , m_data(data)
{
    build(surfaceOf(data, BoxSurface::Order::colorOverGradient), columnOf(data));
}

} // namespace kx::design
