/*
 * Builds an icon label, a tinted icon next to its text, both always made. Top and bottom
 * alignments stack them in a column and all others in a row. Left and top put the icon first; any
 * other alignment puts the text first.
 */
#include "design/label/IconLabel.h"

#include "design/label/IconView.h"
#include "design/label/LabelParts.h"
#include "design/text/StyledText.h"

namespace kx::design {

namespace {

QBoxLayout::Direction directionOf(IconLabelAlignment alignment)
{
    return alignment == IconLabelAlignment::top || alignment == IconLabelAlignment::bottom ? QBoxLayout::TopToBottom
                                                                                           : QBoxLayout::LeftToRight;
}

} // namespace

IconLabel::IconLabel(const IconLabelData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    // The icon colour is passed as the tint, so the icon is never drawn in its own colours.
    m_icon = new IconView(data.icon, data.size, data.iconColor);
    m_text = makeLabelText(data.text, data.font, data.textColor, Qt::AlignLeft);
    const bool iconFirst
        = data.iconAlignment == IconLabelAlignment::left || data.iconAlignment == IconLabelAlignment::top;
    const QList<QWidget *> children
        = iconFirst ? QList<QWidget *> { m_icon, m_text } : QList<QWidget *> { m_text, m_icon };
    stackChildren(this, directionOf(data.iconAlignment), data.spacing, children);
}

} // namespace kx::design
