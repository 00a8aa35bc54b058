/*
 * Lays out a filled circle beside its text in a row, and the circle is made even without an icon.
 * The icon and the ring from the border fields are added only when there is an icon. Text is made
 * only with a font and a non-empty text; left alignment puts it after the circle and right
 * alignment before it.
 */
#include "design/label/OutlineCircleLabel.h"

#include "design/label/CircleView.h"
#include "design/label/LabelParts.h"
#include "design/text/StyledText.h"

namespace kx::design {

OutlineCircleLabel::OutlineCircleLabel(const OutlineCircleLabelData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    if (data.font && !data.text.isEmpty())
        m_text = makeLabelText(data.text, *data.font, data.textColor, Qt::AlignLeft);
    m_circle = new CircleView(data.size, data.backgroundColor, data.background);
    if (data.icon) {
        m_circle->setIcon(*data.icon, data.iconSize, data.iconColor);
        m_circle->setRing({ data.borderWidth, data.borderColor, data.border });
    }
    QList<QWidget *> children;
    if (m_text && data.iconAlignment == IconAlignment::right)
        children << m_text;
    children << m_circle;
    if (m_text && data.iconAlignment == IconAlignment::left)
        children << m_text;
    stackChildren(this, QBoxLayout::LeftToRight, data.spacing, children);
}

} // namespace kx::design
