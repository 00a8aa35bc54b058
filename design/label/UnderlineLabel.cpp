#include "design/label/UnderlineLabel.h"

#include "design/divider/LineDivider.h"
#include "design/label/LabelParts.h"
#include "design/text/StyledText.h"

namespace kx::design {

UnderlineLabel::UnderlineLabel(const UnderlineLabelData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    m_text = makeLabelText(data.text, data.font, data.color, Qt::AlignLeft, false);
    m_line = new LineDivider(data.color, 1.0);
    auto *layout = stackChildren(this, QBoxLayout::TopToBottom, data.spacing, { m_text, m_line });
    // The line spans the column, which is as wide as the text.
    layout->setAlignment(m_line, Qt::Alignment());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace kx::design
