#pragma once

#include "design/font/FontData.h"

#include <QColor>
#include <QString>

namespace kx::design {

/// A text over a 1-point line in the same colour, at the text's natural size.
struct UnderlineLabelData {
    QString text;
    QColor color;
    FontData font;
    double spacing = 0; ///< between text and line
};

} // namespace kx::design
