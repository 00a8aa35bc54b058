#pragma once

#include <QImage>

namespace kx::gallery {

/// Small pictures drawn in code for the gallery's records (the application's own assets live with it).
struct SampleImages {
    static QImage checkMark(int size = 48);
    static QImage power(int size = 48);
    static QImage arrow(int size = 48);
    static QImage spinner(int size = 64);
    static QImage badge(int width = 64, int height = 40); ///< colourful, not square
};

} // namespace kx::gallery
