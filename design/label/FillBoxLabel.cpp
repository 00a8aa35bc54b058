/*
 * Builds a BoxLabel from the fill data, drawing the gradient layer over the colour layer, behind a
 * row.
 */
#include "design/label/FillBoxLabel.h"

namespace kx::design {

FillBoxLabel::FillBoxLabel(const FillBoxLabelData &data, QWidget *parent)
    : BoxLabel(parent)
    , m_data(data)
{
    build(surfaceOf(data, BoxSurface::Order::gradientOverColor), rowOf(data));
}

} // namespace kx::design
