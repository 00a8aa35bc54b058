/*
 * Paints the backdrop image over an area, with its aspect ratio kept, centred on the area and
 * clipped to it.
 */
#include "screens/backdrop/ScreenBackdrop.h"

#include "theme/asset/KELDRIXAsset.h"

#include <QPainter>

namespace kx {

void paintScreenBackdrop(QPainter &painter, const QRect &area)
{
    const QImage natural = theme::KELDRIXAsset::bg.image();
    if (natural.isNull() || area.isEmpty())
        return;
    // Expanding lets one side overshoot instead of leaving bars: a 1600x900 image over an 800x600
    // area becomes 1066x600, and the clip trims the extra width.
    const QSize cover = natural.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    const QImage image = theme::KELDRIXAsset::bg.image(cover);
    const QPoint origin(area.center().x() - cover.width() / 2 + 1, area.center().y() - cover.height() / 2 + 1);
    painter.save();
    painter.setClipRect(area);
    painter.drawImage(QRect(origin, cover), image);
    painter.restore();
}

} // namespace kx
