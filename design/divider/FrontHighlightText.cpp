/*
 * Joins a head and a tail into one paragraph, gives each part its own run with its own font and
 * colour, then lays it out with line spacing at half the font's metric spacing and padding at a
 * quarter of it.
 */
#include "design/divider/FrontHighlightText.h"

#include "design/text/FontStyleMetrics.h"

namespace kx::design {

FrontHighlightText::FrontHighlightText(const QString &highlightText, const FontData &highlightFont,
                                       const QColor &highlightColor, const QString &back, const FontData &font,
                                       const QColor &color, Qt::Alignment textAlignmnet, QWidget *parent)
    : TextBlock(parent)
    , m_headLength(int(highlightText.size()))
{
    auto &layout = textLayout();
    layout.setText(highlightText + back);
    layout.setBaseFont(font.font());
    setBaseColor(color);
    // The two runs split the joined text at the head's length: head "Note: " (6) and tail "done"
    // (4) give runs {0, 6} and {6, 4}.
    layout.setRuns({{0, m_headLength, highlightFont.font(), highlightColor},
                    {m_headLength, int(back.size()), font.font(), color}});
    const FontStyleMetrics metrics = FontStyleMetrics::of(font);
    layout.setLineSpacing(metrics.lineSpacing * 0.5);
    layout.setPadding(metrics.lineSpacing * 0.25, metrics.lineSpacing * 0.25);
    layout.setAlignment(textAlignmnet);
    relayout();
}

} // namespace kx::design
