/*
 * Draws the gallery's sample pictures with QPainter on transparent premultiplied-ARGB canvases.
 * Every coordinate and pen width is scaled by the requested size, so a picture keeps its
 * proportions at any size. The check mark, power sign and arrow are drawn in black, while the
 * spinner and badge draw in their own colours.
 */
#include "tests/design/gallery/SampleImages.h"

#include <QPainter>
#include <QPainterPath>

namespace kx::gallery {

namespace {

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill leaves only the strokes visible, because a new QImage's pixels are
    // otherwise uninitialised.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage SampleImages::checkMark(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen width is 14% of size, so a 48 image gets a stroke of about 6.7.
    p.setPen(QPen(Qt::black, size * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(size * 0.2, size * 0.52);
    path.lineTo(size * 0.42, size * 0.74);
    path.lineTo(size * 0.8, size * 0.3);
    p.drawPath(path);
    return image;
}

QImage SampleImages::power(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, size * 0.11, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(size * 0.18, size * 0.2, size * 0.64, size * 0.64);
    // Qt angles are in sixteenths of a degree. The arc starts at 120° and sweeps 300° to 60°,
    // leaving a gap at the top for the stem.
    p.drawArc(ring, 120 * 16, 300 * 16);
    p.drawLine(QPointF(size * 0.5, size * 0.1), QPointF(size * 0.5, size * 0.48));
    return image;
}

QImage SampleImages::arrow(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, size * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(size * 0.2, size * 0.5), QPointF(size * 0.8, size * 0.5));
    p.drawLine(QPointF(size * 0.55, size * 0.25), QPointF(size * 0.8, size * 0.5));
    p.drawLine(QPointF(size * 0.55, size * 0.75), QPointF(size * 0.8, size * 0.5));
    return image;
}

QImage SampleImages::spinner(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        // save and restore make each spoke's translate and rotate start from the unrotated frame.
        p.save();
        p.translate(size / 2.0, size / 2.0);
        // Twelve spokes 30° apart cover the full circle.
        p.rotate(i * 30);
        QColor c(0x3D, 0x6B, 0xF5);
        // Alpha rises from 0.15 at i = 0 to 1.0 at i = 11, giving the fading tail.
        c.setAlphaF(0.15f + 0.85f * float(i) / 11.0f);
        p.setPen(QPen(c, size * 0.08, Qt::SolidLine, Qt::RoundCap));
        // In the rotated frame each spoke runs from 22% to 42% of size above the centre.
        p.drawLine(QPointF(0, -size * 0.22), QPointF(0, -size * 0.42));
        p.restore();
    }
    return image;
}

QImage SampleImages::badge(int width, int height)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(0xFF, 0x8A, 0x3D));
    g.setColorAt(1, QColor(0xE0, 0x3D, 0x8F));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    // Corner radius is 30% of the height, so 40 high gives 12.
    p.drawRoundedRect(QRectF(0, 0, width, height), height * 0.3, height * 0.3);
    p.setBrush(Qt::white);
    // White dot left of centre at 30% of the width, with a radius of 22% of the height.
    p.drawEllipse(QPointF(width * 0.3, height * 0.5), height * 0.22, height * 0.22);
    return image;
}

} // namespace kx::gallery
