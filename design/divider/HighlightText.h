#pragma once

#include "design/font/FontData.h"
#include "design/text/TextBlock.h"

#include <optional>
#include <utility>

namespace kx::design {

/// A text with its first occurrence of `highlightText` (case-sensitive) in another style and colour.
class HighlightText : public TextBlock {
    Q_OBJECT
public:
    /// Without `highlightFont` the emphasised part keeps `font` and differs in colour only.
    HighlightText(const QString &highlightText, const std::optional<FontData> &highlightFont,
                  const QColor &highlightColor, const QString &allText, const FontData &font, const QColor &color,
                  Qt::Alignment textAlignmnet, QWidget *parent = nullptr);

    /// Start and length of the emphasised part; absent when `highlightText` does not occur.
    std::optional<std::pair<int, int>> highlightRange() const { return m_range; }
    const FontData &highlightFont() const { return m_highlightFont; }

private:
    FontData m_highlightFont;
    std::optional<std::pair<int, int>> m_range;
};

} // namespace kx::design
