/*
 * Builds a BoxLabel from the outline data, drawing the colour layer over the gradient layer,
 * behind a row.
 */
#include "design/label/OutlineBoxLabel.h"

namespace kx::design {

OutlineBoxLabel::OutlineBoxLabel(const OutlineBoxLabelData &data, QWidget *parent)
    : BoxLabel(parent)
    , m_data(data)
{
    build(surfaceOf(data, BoxSurface::Order::colorOverGradient), rowOf(data));
}

} // namespace kx::design
