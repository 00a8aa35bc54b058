#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

namespace kx::design {

/// Draws images the way the library's icons need them.
class ImagePainter {
public:
    /// The rectangle an image of `imageSize` takes when fitted into `frame` with its aspect ratio kept, centred.
    static QRectF fittedRect(const QSizeF &imageSize, const QRectF &frame);
    /// The image fitted into `frame`; with a tint, only its shape (alpha) is drawn, filled with the tint.
    static void drawFitted(QPainter &painter, const QImage &image, const QRectF &frame, std::optional<QColor> tint);
    /// The image stretched over `frame`; with a tint, only its shape is drawn, filled with the tint.
    static void drawStretched(QPainter &painter, const QImage &image, const QRectF &frame, std::optional<QColor> tint);
};

} // namespace kx::design
