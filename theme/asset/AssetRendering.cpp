/*
 * Turns a catalogue image and a render key into a device-pixel picture, tinted when the key
 * carries a colour.
 */
#include "theme/asset/AssetRendering.h"

#include <QPainter>
#include <cmath>

namespace kx::theme {

QImage renderAsset(const KELDRIXImages &asset, const AssetRenderKey &key)
{
    if (key.size.isEmpty())
        return {};
    // A zero or negative ratio counts as 1. Rounding up covers every device pixel: 33 wide at
    // ratio 1.5 is 49.5, so 50 pixels.
    const qreal ratio = key.devicePixelRatio > 0 ? key.devicePixelRatio : 1.0;
    const QSize pixels(int(std::ceil(key.size.width() * ratio)), int(std::ceil(key.size.height() * ratio)));
    QImage picture = asset.frameworkImage(pixels);
    if (picture.isNull())
        return {};
    if (key.tint) {
        QPainter painter(&picture);
        // SourceIn keeps the picture's alpha and replaces its colours with the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), *key.tint);
    }
    picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace kx::theme
