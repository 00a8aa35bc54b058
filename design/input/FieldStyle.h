#pragma once

#include "design/font/FontData.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kx::design {

/// What every text field of the library is drawn from: each field's record is translated into this, so
/// that a field of one name feeds the same layout step in every component.
struct FieldStyle {
    enum class Edge { outline, underline };

    // The entry box.
    QColor backgroundColor;
    Edge edge = Edge::outline;
    double lineWidth = 0; ///< outline width or underline height
    QColor lineColor;
    double cornerRadius = 0; ///< outline boxes only
    QColor textColor;
    FontData font;
    QString placeholder;
    QColor placeholderColor;
    double verticalPadding = 0;
    double horizontalPadding = 0;
    /// Fixed height of the entry area, entry at its top and `verticalPadding` above and below; absent:
    /// 2 × verticalPadding + the font's line height, entry centred.
    std::optional<double> height;

    // The rows around it.
    std::optional<QString> title;
    FontData titleFont;
    QColor titleColor;
    double titleHorizontalPadding = 0;
    double titleSpacing = 0;
    bool hasDescription = false;
    FontData descriptionFont;
    QColor descriptionColor;
    double descriptionHorizontalPadding = 0;
    double descriptionSpacing = 0;

    // The eye button of the secure fields that have one.
    std::optional<QImage> iconEnable; ///< shown while the text is hidden
    std::optional<QImage> iconDisable; ///< shown while the text is visible
    double iconSize = 0;
    double iconPadding = 0;

    /// The box's height, whatever the text.
    double boxHeight() const { return height ? *height + 2 * verticalPadding : 2 * verticalPadding + font.lineHeight; }
};

} // namespace kx::design
