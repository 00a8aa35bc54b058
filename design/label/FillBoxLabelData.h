#pragma once

#include "design/alignment/IconAlignment.h"
#include "design/font/FontData.h"
#include "design/paint/LinearGradient.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace kx::design {

/// Text and optional icon in a row, in a full-width rounded box without border; the gradient lies in
/// front of the colour.
struct FillBoxLabelData {
    QString text;
    QColor textColor;
    FontData font;
    std::optional<QImage> icon;
    double iconSize = 0;
    QColor iconColor;
    IconAlignment iconAlignment = IconAlignment::left;
    double spacing = 0;
    double horizontalPadding = 0;
    double verticalPadding = 0;
    QColor backgroundColor;
    LinearGradient background;
    double cornerRadius = 0;
};

} // namespace kx::design
