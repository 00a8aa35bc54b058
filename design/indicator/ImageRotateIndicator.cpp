/*
 * Spins an image with a looping QVariantAnimation from 0 to 360 degrees; each step stores the
 * angle and repaints. A turn's length is the Animation's duration adjusted by the speed. Showing
 * starts or resumes the loop only when that length is positive, and hiding pauses it. Painting
 * rotates about the widget's centre and then draws the image fitted into the centred square.
 */
#include "design/indicator/ImageRotateIndicator.h"

#include "design/paint/ImagePainter.h"

#include <QPainter>
#include <cmath>

namespace kx::design {

ImageRotateIndicator::ImageRotateIndicator(
    const QImage &image, double size, const Animation &animation, double speed, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
    , m_size(size)
    , m_animation(animation)
    , m_speed(speed)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setLoopCount(-1);
    m_spin.setEasingCurve(animation.curve);
    m_spin.setDuration(std::max(1, turnDurationMs()));
    // A turn that takes no time (zero duration, a speed of zero or less) cannot be shown: the
    // picture stands still instead of spinning as fast as the timer runs.
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_degrees = value.toDouble();
        update();
    });
}

int ImageRotateIndicator::turnDurationMs() const
{
    return m_animation.withSpeed(m_speed).durationMs();
}

QSize ImageRotateIndicator::sizeHint() const
{
    // Rounds up, so a size of 24.5 gets a 25-pixel hint and the image is not clipped.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

QRectF ImageRotateIndicator::imageRect() const
{
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    return ImagePainter::fittedRect(m_image.size(), square);
}

void ImageRotateIndicator::showEvent(QShowEvent *event)
{
    const bool canTurn = turnDurationMs() > 0;
    // Resuming a paused loop keeps the angle it had when hidden rather than restarting from 0.
    if (canTurn && m_spin.state() == QAbstractAnimation::Paused)
        m_spin.resume();
    else if (canTurn && m_spin.state() == QAbstractAnimation::Stopped)
        m_spin.start();
    QWidget::showEvent(event);
}

void ImageRotateIndicator::hideEvent(QHideEvent *event)
{
    if (m_spin.state() == QAbstractAnimation::Running)
        m_spin.pause();
    QWidget::hideEvent(event);
}

void ImageRotateIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating to the centre, rotating, and translating back turns the drawing about the
    // widget's centre rather than its top-left corner.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(m_degrees); // clockwise on screen as the angle grows
    painter.translate(-centre);
    ImagePainter::drawFitted(painter, m_image, imageRect(), std::nullopt);
}

} // namespace kx::design
