#pragma once

#include "design/alignment/IconAlignment.h"
#include "design/font/FontData.h"
#include "design/paint/LinearGradient.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kx::design {

/// A filled circle, with the icon and a ring when there is an icon, and the text beside it.
struct OutlineCircleLabelData {
    QString text;
    QColor textColor;
    std::optional<FontData> font;
    std::optional<QImage> icon;
    QColor iconColor;
    double iconSize = 0;
    IconAlignment iconAlignment = IconAlignment::left;
    QColor borderColor;
    std::optional<LinearGradient> border;
    QColor backgroundColor;
    std::optional<LinearGradient> background;
    double borderWidth = 0;
    double size = 0;
    double spacing = 0;
};

} // namespace kx::design
