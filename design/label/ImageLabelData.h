#pragma once

#include "design/alignment/IconLabelAlignment.h"
#include "design/font/FontData.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace kx::design {

/// An image in its own colours on any side of a text.
struct ImageLabelData {
    QString text;
    QColor textColor;
    FontData font;
    QImage image;
    IconLabelAlignment imageAlignment = IconLabelAlignment::left;
    double size = 0; ///< the image's square
    double spacing = 0;
};

} // namespace kx::design
