#pragma once

#include "design/alignment/IconAlignment.h"
#include "design/font/FontData.h"
#include "design/paint/LinearGradient.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kx::design {

/// A filled circle holding the icon, with the text beside it. No icon: no circle at all.
struct FillCircleLabelData {
    QString text;
    QColor textColor;
    std::optional<FontData> font;
    std::optional<QImage> icon;
    QColor iconColor;
    double iconSize = 0;
    IconAlignment iconAlignment = IconAlignment::left; ///< the circle's side of the text
    QColor backgroundColor;
    std::optional<LinearGradient> background; ///< fills the circle instead of the colour when present
    double size = 0; ///< circle diameter
    double spacing = 0;
};

} // namespace kx::design
