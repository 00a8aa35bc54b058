#pragma once

#include "design/font/FontData.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kx::design {

/// An outlined field with a title above and a description below; the secure variant has an eye button.
/// An absent `titleFont` or `descriptionFont` is drawn in `font`.
struct DescriptionTextFieldData {
    QColor backgroundColor {};
    double outlineWidth = 0; ///< the entry is inset by half of it on every side
    QColor outlineColor {};
    QColor textColor {};
    FontData font {}; ///< typed text and placeholder; its line height enters the box height
    std::optional<QString> title {}; ///< absent: no title row; empty: an empty row
    std::optional<FontData> titleFont {};
    QColor titleColor {};
    double titleHorizontalPadding = 0;
    double titleSpacing = 0;
    QString placeholder {};
    QColor placeholderColor {};
    double cornerRadius = 0;
    double verticalPadding = 0; ///< the box is 2 × verticalPadding + font.lineHeight high
    double horizontalPadding = 0;
    std::optional<FontData> descriptionFont {};
    QColor descriptionColor {};
    double descriptionHorizontalPadding = 0;
    double descriptionSpacing = 0;
    std::optional<QImage> iconEnable {}; ///< eye icon while the text is hidden
    std::optional<QImage> iconDisable {}; ///< eye icon while the text is visible
    double iconSize = 0;
    double iconPadding = 0; ///< eye button to the box's trailing edge
};

/// The outlined field with a title and no description or eye button.
struct TitleTextFieldData {
    QColor backgroundColor {};
    double outlineWidth = 0;
    QColor outlineColor {};
    QColor textColor {};
    FontData font {};
    std::optional<QString> title {};
    std::optional<FontData> titleFont {};
    QColor titleColor {};
    double titleHorizontalPadding = 0;
    double titleSpacing = 0;
    QString placeholder {};
    QColor placeholderColor {};
    double cornerRadius = 0;
    double verticalPadding = 0;
    double horizontalPadding = 0;
};

/// A field on a square fill with a line along its bottom edge instead of an outline.
struct UnderlineTextFieldData {
    QColor backgroundColor {};
    double underlineHeight = 0;
    QColor underlineColor {};
    QColor textColor {};
    FontData font {};
    std::optional<QString> title {};
    std::optional<FontData> titleFont {};
    QColor titleColor {};
    double titleHorizontalPadding = 0;
    double titleSpacing = 0;
    QString placeholder {};
    QColor placeholderColor {};
    double verticalPadding = 0;
    double horizontalPadding = 0;
    std::optional<FontData> descriptionFont {};
    QColor descriptionColor {};
    double descriptionHorizontalPadding = 0;
    double descriptionSpacing = 0;
    std::optional<QImage> iconEnable {};
    std::optional<QImage> iconDisable {};
    double iconSize = 0;
    double iconPadding = 0;
};

/// The titled outlined field whose entry area may be given a fixed height (entry at its top).
struct MultilineTextFieldData {
    QColor backgroundColor {};
    double outlineWidth = 0;
    QColor outlineColor {};
    QColor textColor {};
    FontData font {};
    std::optional<QString> title {};
    std::optional<FontData> titleFont {};
    QColor titleColor {};
    double titleHorizontalPadding = 0;
    double titleSpacing = 0;
    QString placeholder {};
    QColor placeholderColor {};
    double cornerRadius = 0;
    double verticalPadding = 0; ///< with `height`: space above and below the entry area
    double horizontalPadding = 0;
    std::optional<double> height {};
};

} // namespace kx::design
