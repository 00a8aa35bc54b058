#pragma once

#include "design/font/FontData.h"
#include "design/paint/LinearGradient.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kx::design {

/// Icon above text in a content-wide rounded box with a border. No font (or an empty text): no text.
struct VerticalOutlineBoxLabelData {
    QString text;
    QColor textColor;
    std::optional<FontData> font;
    std::optional<QImage> icon;
    double iconSize = 0;
    QColor iconColor;
    QColor backgroundColor;
    LinearGradient background;
    QColor borderColor;
    std::optional<LinearGradient> border;
    double borderWidth = 0;
    double spacing = 0;
    double verticalPadding = 0;
    double horizontalPadding = 0;
    double cornerRadius = 0;
};

} // namespace kx::design
