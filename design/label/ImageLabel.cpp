/*
 * Builds an image label, with the image drawn in its own colours (no tint) and a text whose lines
 * are centred. Top and bottom make a column and other alignments a row; left and top put the image
 * first.
 */
#include "design/label/ImageLabel.h"

#include "design/label/IconView.h"
#include "design/label/LabelParts.h"
#include "design/text/StyledText.h"

namespace kx::design {

ImageLabel::ImageLabel(const ImageLabelData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    m_icon = new IconView(data.image, data.size, std::nullopt);
    m_text = makeLabelText(data.text, data.font, data.textColor, Qt::AlignHCenter);
    const auto alignment = data.imageAlignment;
    const bool column = alignment == IconLabelAlignment::top || alignment == IconLabelAlignment::bottom;
    const bool imageFirst = alignment == IconLabelAlignment::left || alignment == IconLabelAlignment::top;
    const QList<QWidget *> children
        = imageFirst ? QList<QWidget *> { m_icon, m_text } : QList<QWidget *> { m_text, m_icon };
    stackChildren(this, column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, data.spacing, children);
}

} // namespace kx::design
