#pragma once

#include "design/font/FontData.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace kx::design {

/// The look of a SquareCheckbox; a caller shows the set and the cleared look with two records.
struct SquareCheckboxData {
    std::optional<FontData> font; ///< caption style; the caption shows only with both font and text
    std::optional<QString> text;
    QColor textColor;
    double spacing = 0;           ///< between the box and the caption
    double size = 0;              ///< side of the box
    std::optional<QImage> icon;   ///< the mark; absent: an empty box
    double iconSize = 0;
    double cornerRadius = 0;
    QColor backgroundColor;
    QColor foregroundColor;       ///< tint of the mark
    double outlineWidth = 0;
    QColor outlineColor;
};

} // namespace kx::design
