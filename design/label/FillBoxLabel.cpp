#include "design/label/FillBoxLabel.h"

#include "design/label/IconView.h"
#include "design/label/LabelParts.h"

namespace kx::design {

FillBoxLabel::FillBoxLabel(const FillBoxLabelData &data, QWidget *parent)
    : BoxLabel(parent)
    , m_data(data)
{
    BoxSurface surface;
    surface.backgroundColor = data.backgroundColor;
    surface.background = data.background;
    surface.order = BoxSurface::Order::gradientOverColor;
    surface.cornerRadius = data.cornerRadius;

    Content content;
    content.spacing = data.spacing;
    content.horizontalPadding = data.horizontalPadding;
    content.verticalPadding = data.verticalPadding;
    content.fullWidth = true;
    content.text = makeLabelText(data.text, data.font, data.textColor, Qt::AlignHCenter);
    if (data.icon)
        content.icon = new IconView(*data.icon, data.iconSize, data.iconColor);
    content.iconFirst = data.iconAlignment == IconAlignment::left;
    build(surface, content);
}

} // namespace kx::design
