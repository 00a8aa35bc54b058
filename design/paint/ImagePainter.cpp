/*
 * Draws an image into a rectangle, either fitted with its aspect ratio kept and centred, or
 * stretched. A tint can replace the image's colours while its alpha is kept. Both public draw
 * calls go through one helper, which skips null images and empty targets and restores the
 * painter's state afterwards.
 */
#include "design/paint/ImagePainter.h"

#include <QPainter>

namespace kx::design {

namespace {

QImage templated(const QImage &image, const QColor &tint)
{
    // Premultiplied ARGB gives the copy an alpha channel for the composition mode to keep.
    QImage mask = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&mask);
    // SourceIn keeps each pixel's alpha and takes its colour from the tint, turning the image into
    // a single-colour silhouette.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(mask.rect(), tint);
    return mask;
}

void draw(QPainter &painter, const QImage &image, const QRectF &target, std::optional<QColor> tint)
{
    if (image.isNull() || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tint ? templated(image, *tint) : image);
    painter.restore();
}

} // namespace

QRectF ImagePainter::fittedRect(const QSizeF &imageSize, const QRectF &frame)
{
    // An empty image size gives a zero-size rectangle at the frame's centre, which draw then
    // skips.
    if (imageSize.isEmpty())
        return QRectF(frame.center(), QSizeF());
    // Example: a 200×100 image in a 50×50 frame at the origin scales to 50×25 and starts 12.5
    // below the frame's top.
    const QSizeF fitted = imageSize.scaled(frame.size(), Qt::KeepAspectRatio);
    return QRectF(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ImagePainter::drawFitted(QPainter &painter, const QImage &image, const QRectF &frame, std::optional<QColor> tint)
{
    draw(painter, image, fittedRect(image.size(), frame), tint);
}

void ImagePainter::drawStretched(QPainter &painter, const QImage &image, const QRectF &frame,
                                 std::optional<QColor> tint)
{
    draw(painter, image, frame, tint);
}

} // namespace kx::design
