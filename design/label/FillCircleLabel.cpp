/*
 * Lays out a filled circle beside its text in a row. The text is made only when there is a font
 * and the text is not empty, and the circle only when there is an icon. Left alignment puts the
 * circle first and right alignment puts the text first, so a label with neither part has an empty
 * row.
 */
#include "design/label/FillCircleLabel.h"

#include "design/label/CircleView.h"
#include "design/label/LabelParts.h"
#include "design/text/StyledText.h"

namespace kx::design {

FillCircleLabel::FillCircleLabel(const FillCircleLabelData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    if (data.font && !data.text.isEmpty())
        m_text = makeLabelText(data.text, *data.font, data.textColor, Qt::AlignLeft);
    if (data.icon) {
        m_circle = new CircleView(data.size, data.backgroundColor, data.background);
        m_circle->setIcon(*data.icon, data.iconSize, data.iconColor);
    }
    QList<QWidget *> children;
    if (m_text && data.iconAlignment == IconAlignment::right)
        children << m_text;
    if (m_circle)
        children << m_circle;
    if (m_text && data.iconAlignment == IconAlignment::left)
        children << m_text;
    stackChildren(this, QBoxLayout::LeftToRight, data.spacing, children);
}

} // namespace kx::design
