#pragma once

#include "design/font/FontData.h"
#include "design/text/TextBlock.h"

namespace kx::design {

/// An emphasised head followed by a plain tail in one paragraph. Line spacing and padding are half of
/// what `font` gives a StyledText; kerning is not applied.
class FrontHighlightText : public TextBlock {
    Q_OBJECT
public:
    FrontHighlightText(const QString &highlightText, const FontData &highlightFont, const QColor &highlightColor,
                       const QString &back, const FontData &font, const QColor &color, Qt::Alignment textAlignmnet,
                       QWidget *parent = nullptr);

    /// Length of the head in the shown text.
    int headLength() const { return m_headLength; }

private:
    int m_headLength;
};

} // namespace kx::design
