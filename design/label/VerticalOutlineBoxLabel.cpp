#include "design/label/VerticalOutlineBoxLabel.h"

#include "design/label/IconView.h"
#include "design/label/LabelParts.h"

namespace kx::design {

VerticalOutlineBoxLabel::VerticalOutlineBoxLabel(const VerticalOutlineBoxLabelData &data, QWidget *parent)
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
    content.direction = QBoxLayout::TopToBottom;
    content.spacing = data.spacing;
    content.horizontalPadding = data.horizontalPadding;
    content.verticalPadding = data.verticalPadding;
    content.fullWidth = false;
    if (data.font && !data.text.isEmpty())
        content.text = makeLabelText(data.text, *data.font, data.textColor, Qt::AlignHCenter);
    if (data.icon)
        content.icon = new IconView(*data.icon, data.iconSize, data.iconColor);
    build(surface, content);
}

} // namespace kx::design
