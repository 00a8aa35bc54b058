#pragma once

#include "design/font/FontData.h"

namespace kx::design {

/// The vertical arithmetic of a text drawn in a FontData style: consecutive lines stand `lineHeight`
/// apart and a single line occupies `lineHeight`. Nothing is clamped: a line height below the face's
/// natural height gives negative spacing and padding.
struct FontStyleMetrics {
    double naturalHeight = 0; ///< FontData::height(), measured anew each time
    double lineSpacing = 0;   ///< lineHeight - naturalHeight
    double padding = 0;       ///< half the line spacing, above and below the text

    static FontStyleMetrics of(const FontData &style);
};

} // namespace kx::design
