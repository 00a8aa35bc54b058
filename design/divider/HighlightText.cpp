/*
 * Lays out a whole text in a kerned base font, then adds a second run in the highlight font and
 * colour over the first case-sensitive match of the search text; line spacing and padding come
 * from the base font's metrics.
 */
#include "design/divider/HighlightText.h"

#include "design/text/FontStyleMetrics.h"

namespace kx::design {

namespace {

// Copies the style's font and sets absolute letter spacing equal to the style's kerning.
QFont kerned(const FontData &style)
{
    QFont font = style.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.kerning);
    return font;
}

} // namespace

HighlightText::HighlightText(const QString &highlightText, const std::optional<FontData> &highlightFont,
                             const QColor &highlightColor, const QString &allText, const FontData &font,
                             const QColor &color, Qt::Alignment textAlignmnet, QWidget *parent)
    : TextBlock(parent)
    , m_highlightFont(highlightFont.value_or(font))
{
    auto &layout = textLayout();
    layout.setText(allText);
    layout.setBaseFont(kerned(font));
    setBaseColor(color);
    // The base run covers the whole text; any highlight run is appended after it.
    QList<StyledTextLayout::Run> runs {{0, int(allText.size()), kerned(font), color}};
    // Only the first occurrence; an empty search text emphasises nothing.
    const qsizetype at = highlightText.isEmpty() ? -1 : allText.indexOf(highlightText, 0, Qt::CaseSensitive);
    if (at >= 0) {
        // The range is recorded only when a match exists: "now" in "Save now" gives (5, 3).
        m_range = std::make_pair(int(at), int(highlightText.size()));
        runs.append({int(at), int(highlightText.size()), kerned(m_highlightFont), highlightColor});
    }
    layout.setRuns(runs);
    const FontStyleMetrics metrics = FontStyleMetrics::of(font);
    layout.setLineSpacing(metrics.lineSpacing);
    layout.setPadding(metrics.padding, metrics.padding);
    layout.setAlignment(textAlignmnet);
    relayout();
}

} // namespace kx::design
