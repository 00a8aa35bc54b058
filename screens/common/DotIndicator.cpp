/*
 * Draws four dots whose sizes animate as the enlarged place steps along them, and only while the
 * widget is on screen. showEvent starts a precise timer that fires every `interval` ms. Each tick
 * advances the active index modulo 4, takes the scales as drawn now as starting points, and
 * restarts one animation that runs from 0 to 1. On every animation value, each dot's scale is
 * blended from its start towards its target and the widget repaints. hideEvent and the destructor
 * delete the timer.
 */
#include "screens/common/DotIndicator.h"

#include "design/animation/Animation.h"
#include "theme/token/Theme.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace kx {

namespace {

constexpr QSize frame { 70, 28 };

double targetScale(int index, int active)
{
    return index == active ? DotIndicator::activeScale : DotIndicator::restScale;
}

} // namespace

DotIndicator::DotIndicator(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // easeInOut takes seconds, so 250 ms goes in as 0.25 and durationMs() turns it back into
    // milliseconds.
    const design::Animation curve = design::Animation::easeInOut(scaleDuration / 1000.0);
    m_animation->setDuration(curve.durationMs());
    m_animation->setEasingCurve(curve.curve);
    // The animation yields a blend fraction rather than a scale, so one animation drives all four
    // dots at once.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        for (int i = 0; i < 4; ++i) {
            const double to = targetScale(i, m_activeIndex);
            // For example, a dot that was active at 1.2 and is now at rest reaches 1.2 + (0.9 −
            // 1.2) × 0.5 = 1.05 halfway through.
            m_scales[std::size_t(i)] = m_from[std::size_t(i)] + (to - m_from[std::size_t(i)]) * t;
        }
        update();
    });
}

DotIndicator::~DotIndicator()
{
    stop();
}

const std::array<QColor, 4> &DotIndicator::colors()
{
    static const std::array<QColor, 4> values { theme::Color::primaryMain(), QColor::fromRgbF(0.879f, 0.286f, 0.286f),
        QColor::fromRgbF(0.954f, 0.473f, 0.473f), QColor::fromRgbF(1.0f, 0.75f, 0.75f) };
    return values;
}

QRectF DotIndicator::dotRect(int index) const
{
    // Four 8 px dots and three 6 px gaps make 50 px, so the 70 × 28 frame leaves 10 px on every
    // side.
    const double stack = 4 * dotSize + 3 * dotSpacing;
    const double left = (width() - stack) / 2.0;
    const double top = (height() - dotSize) / 2.0;
    return { left + index * (dotSize + dotSpacing), top, dotSize, dotSize };
}

QSize DotIndicator::sizeHint() const
{
    return frame;
}

void DotIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

void DotIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stop();
}

void DotIndicator::start()
{
    // Stopping first means a second show never leaves two timers ticking.
    stop();
    m_timer = new QTimer(this);
    m_timer->setInterval(interval);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &DotIndicator::tick);
    m_timer->start();
}

void DotIndicator::stop()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
    }
}

void DotIndicator::tick()
{
    m_activeIndex = (m_activeIndex + 1) % 4;
    m_animation->stop();
    // Starting from the drawn scales lets an interrupted animation carry on smoothly instead of
    // jumping.
    m_from = m_scales;
    m_animation->start();
}

void DotIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const QRectF cell = dotRect(i);
        const double side = dotSize * m_scales[std::size_t(i)];
        painter.setBrush(colors()[std::size_t(i)]);
        // The circle is centred on its cell, so an active side of 9.6 px spills 0.8 px past each
        // edge into the 6 px gap.
        painter.drawEllipse(QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side));
    }
}

} // namespace kx
