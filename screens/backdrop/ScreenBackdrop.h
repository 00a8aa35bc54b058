#pragma once

#include <QRect>

class QPainter;

namespace kx {

/// Paints the image "BG" over `area`, scaled with its aspect ratio kept until it covers the
/// whole area, centred and clipped to it: the backdrop of the tab area's screens.
void paintScreenBackdrop(QPainter &painter, const QRect &area);

} // namespace kx
