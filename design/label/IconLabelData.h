#pragma once

#include "design/alignment/IconLabelAlignment.h"
#include "design/font/FontData.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace kx::design {

/// A tinted icon on any side of a text.
struct IconLabelData {
    QString text;
    QColor textColor;
    QColor iconColor;
    FontData font;
    QImage icon;
    IconLabelAlignment iconAlignment = IconLabelAlignment::left;
    double size = 0; ///< the icon's square
    double spacing = 0;
};

} // namespace kx::design
