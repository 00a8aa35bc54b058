#include "design/label/OutlineBoxLabel.h"

#include "design/label/IconView.h"
#include "design/label/LabelParts.h"

namespace kx::design {

OutlineBoxLabel::OutlineBoxLabel(const OutlineBoxLabelData &data, QWidget *parent)
    : BoxLabel(parent)
    , m_data(data)
{
    BoxSurface surface;
    surface.backgroundColor = data.backgroundColor;
    surface.background = data.background;
    surface.order = BoxSurface::Order::colorOverGradient;
    surface.cornerRadius = data.cornerRadius;
    surface.borderWidth = data.borderWidth;
    surface.borderColor = data.borderColor;
    surface.border = data.border;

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
